#!/usr/bin/python3
# A GeoClue agent in the place of the phone shell's (Phosh is GeoClue's agent on a phone):
# registers on the system bus that DBUS_SYSTEM_BUS_ADDRESS names, answers every AuthorizeApp
# with ANSWER (allow or refuse), and prints "asked DESKTOP_ID LEVEL" for each, so a test sees
# which desktop id an app gave. Prints "agent ready" once GeoClue has taken it.
#   geoclue_agent.py AGENT_ID allow|refuse
import sys

from gi.repository import Gio, GLib

AGENT_ID, ANSWER = sys.argv[1], sys.argv[2] == "allow"
EXACT = 8
INTERFACE = """
<node>
  <interface name="org.freedesktop.GeoClue2.Agent">
    <method name="AuthorizeApp">
      <arg name="desktop_id" type="s" direction="in"/>
      <arg name="req_accuracy_level" type="u" direction="in"/>
      <arg name="authorized" type="b" direction="out"/>
      <arg name="allowed_accuracy_level" type="u" direction="out"/>
    </method>
    <property name="MaxAccuracyLevel" type="u" access="read"/>
  </interface>
</node>
"""


def call(bus, method, args, invocation):
    desktop_id, level = args.unpack()
    print("asked %s %d" % (desktop_id, level), flush=True)
    invocation.return_value(GLib.Variant("(bu)", (ANSWER, min(level, EXACT))))


def get(bus, sender, path, interface, name):
    return GLib.Variant("u", EXACT)


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    bus.register_object("/org/freedesktop/GeoClue2/Agent", info,
                        lambda c, s, p, i, m, a, inv: call(c, m, a, inv), get, None)
    # GeoClue calls back (for MaxAccuracyLevel) before AddAgent returns: the call must not block.
    # It may still be coming up: tried again until it answers.
    loop = GLib.MainLoop()

    def added(bus, result):
        try:
            bus.call_finish(result)
        except GLib.Error as e:
            print("AddAgent: %s" % e.message, file=sys.stderr, flush=True)
            GLib.timeout_add(100, add)
            return
        print("agent ready", flush=True)

    def add():
        bus.call("org.freedesktop.GeoClue2", "/org/freedesktop/GeoClue2/Manager",
                 "org.freedesktop.GeoClue2.Manager", "AddAgent", GLib.Variant("(s)", (AGENT_ID,)),
                 None, Gio.DBusCallFlags.NONE, 5000, None, added)
        return False

    add()
    loop.run()


main()
