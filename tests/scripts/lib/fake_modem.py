#!/usr/bin/python3
# A modem as ModemManager shows one on the system bus (DBUS_SYSTEM_BUS_ADDRESS): a registered modem
# with an SMS messaging interface and a UK SIM, enough for chatty to open SMS conversations.
# Prints "modem ready" once it owns ModemManager's name, "sim read" once an app has read every
# property of the SIM (chatty's account is ready for conversations from then on), and
# "create number=N text=T" (as Python reprs) for each SMS that an app asks it to make.
from gi.repository import Gio, GLib

XML = """
<node>
 <interface name="org.freedesktop.DBus.ObjectManager">
  <method name="GetManagedObjects"><arg type="a{oa{sa{sv}}}" direction="out"/></method>
  <signal name="InterfacesAdded"><arg type="o"/><arg type="a{sa{sv}}"/></signal>
  <signal name="InterfacesRemoved"><arg type="o"/><arg type="as"/></signal>
 </interface>
 <interface name="org.freedesktop.ModemManager1">
  <method name="ScanDevices"/>
  <property name="Version" type="s" access="read"/>
 </interface>
 <interface name="org.freedesktop.ModemManager1.Modem">
  <property name="Sim" type="o" access="read"/>
  <property name="State" type="i" access="read"/>
  <property name="OwnNumbers" type="as" access="read"/>
  <property name="Manufacturer" type="s" access="read"/>
  <property name="Model" type="s" access="read"/>
  <property name="DeviceIdentifier" type="s" access="read"/>
  <property name="Device" type="s" access="read"/>
  <property name="PrimaryPort" type="s" access="read"/>
  <property name="UnlockRequired" type="u" access="read"/>
  <property name="CurrentCapabilities" type="u" access="read"/>
 </interface>
 <interface name="org.freedesktop.ModemManager1.Modem.Messaging">
  <method name="List"><arg type="ao" direction="out"/></method>
  <method name="Create"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  <method name="Delete"><arg type="o" direction="in"/></method>
  <signal name="Added"><arg type="o"/><arg type="b"/></signal>
  <signal name="Deleted"><arg type="o"/></signal>
  <property name="Messages" type="ao" access="read"/>
  <property name="SupportedStorages" type="au" access="read"/>
  <property name="DefaultStorage" type="u" access="read"/>
 </interface>
 <interface name="org.freedesktop.ModemManager1.Sim">
  <property name="SimIdentifier" type="s" access="read"/>
  <property name="Imsi" type="s" access="read"/>
  <property name="OperatorIdentifier" type="s" access="read"/>
  <property name="OperatorName" type="s" access="read"/>
  <property name="Active" type="b" access="read"/>
 </interface>
</node>"""
ROOT = "/org/freedesktop/ModemManager1"
MODEM = ROOT + "/Modem/0"
SIM = ROOT + "/SIM/0"
MODEM_IF, MESSAGING_IF, SIM_IF = (ROOT[1:].replace("/", ".") + s for s in (".Modem", ".Modem.Messaging", ".Sim"))
STATE_REGISTERED, CAPABILITY_GSM_UMTS, STORAGE_ME = 8, 4, 2
PROPERTIES = {
    "org.freedesktop.ModemManager1": {"Version": GLib.Variant("s", "1.20.4")},
    MODEM_IF: {
        "Sim": GLib.Variant("o", SIM), "State": GLib.Variant("i", STATE_REGISTERED),
        "OwnNumbers": GLib.Variant("as", ["+447700900999"]), "Manufacturer": GLib.Variant("s", "Test"),
        "Model": GLib.Variant("s", "Test"), "DeviceIdentifier": GLib.Variant("s", "test0"),
        "Device": GLib.Variant("s", "/sys/devices/test0"), "PrimaryPort": GLib.Variant("s", "ttyTEST0"),
        "UnlockRequired": GLib.Variant("u", 1), "CurrentCapabilities": GLib.Variant("u", CAPABILITY_GSM_UMTS)},
    MESSAGING_IF: {"Messages": GLib.Variant("ao", []), "SupportedStorages": GLib.Variant("au", [STORAGE_ME]),
                   "DefaultStorage": GLib.Variant("u", STORAGE_ME)},
    SIM_IF: {"SimIdentifier": GLib.Variant("s", "8944000000000000000"), "Imsi": GLib.Variant("s", "234150000000000"),
             "OperatorIdentifier": GLib.Variant("s", "23415"), "OperatorName": GLib.Variant("s", "Test"),
             "Active": GLib.Variant("b", True)},
}


def call(connection, sender, path, interface, method, args, invocation):
    if method == "GetManagedObjects":
        print("managed objects asked", flush=True)
        objects = {MODEM: {MODEM_IF: PROPERTIES[MODEM_IF], MESSAGING_IF: PROPERTIES[MESSAGING_IF]},
                   SIM: {SIM_IF: PROPERTIES[SIM_IF]}}
        invocation.return_value(GLib.Variant("(a{oa{sa{sv}}})", (objects,)))
    elif method == "List":
        invocation.return_value(GLib.Variant("(ao)", ([],)))
    elif method == "Create":
        sms = args.unpack()[0]
        print("create number=%r text=%r" % (sms.get("number"), sms.get("text")), flush=True)
        invocation.return_value(GLib.Variant("(o)", (ROOT + "/SMS/0",)))
    else:
        invocation.return_value(None)


sim_read_by = {}


def get(connection, sender, path, interface, name):
    if interface == SIM_IF:
        names = sim_read_by.setdefault(sender, set())
        if name not in names and len(names | {name}) == len(PROPERTIES[SIM_IF]):
            print("sim read", flush=True)
        names.add(name)
    return PROPERTIES[interface][name]


bus = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)
node = Gio.DBusNodeInfo.new_for_xml(XML)
info = {i.name: i for i in node.interfaces}
for path, interface in ((ROOT, "org.freedesktop.DBus.ObjectManager"), (ROOT, "org.freedesktop.ModemManager1"),
                        (MODEM, MODEM_IF), (MODEM, MESSAGING_IF), (SIM, SIM_IF)):
    bus.register_object(path, info[interface], call, get, None)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.ModemManager1", Gio.BusNameOwnerFlags.NONE,
                               lambda *a: print("modem ready", flush=True), lambda *a: print("name lost", flush=True))
GLib.MainLoop().run()
