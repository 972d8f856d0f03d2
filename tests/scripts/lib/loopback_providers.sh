# The map's tile provider definitions, every map type and the labels layer, pointing at one
# loopback server, so the window asks no other host. For the scripts that source this file.

# write_loopback_providers DIR BASE_URL
write_loopback_providers() {
  local dir=$1 base=$2 type layer
  mkdir -p "$dir/labels"
  for type in street satellite cycle transit night-transit terrain hiking; do
    for layer in "" labels/; do
      printf '{"UrlTemplate":"%s/tiles/%%z/%%x/%%y.png","ImageFormat":"png","QImageFormat":"RGB32","ID":"t-%s","MaximumZoomLevel":19,"MapCopyRight":"t","DataCopyRight":"t"}\n' \
        "$base" "$type" >"$dir/$layer$type"
    done
  done
}
