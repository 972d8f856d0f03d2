# appstream_validate FILE: appstreamcli's validation of a metainfo file. The app has no public
# homepage yet, and names none rather than one that is not so: AppStream 1.0 warns of that
# (url-homepage-missing), which is information here. AppStream 0.16 neither warns nor knows the tag.
appstream_validate() {
  local overrides=()
  if appstreamcli --version | grep -Eq 'version: [1-9][0-9]*\.'; then
    overrides=(--override=url-homepage-missing=info)
  fi
  appstreamcli validate --no-net "${overrides[@]}" "$1"
}
