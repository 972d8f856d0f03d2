#!/usr/bin/python3
# A modem as ModemManager shows one on the system bus (DBUS_SYSTEM_BUS_ADDRESS): a registered modem
# with an SMS messaging interface and a UK SIM, enough for chatty to open SMS conversations and for
# ModemManager's own client (mmcli -L, mmcli -m 0 --messaging-list-sms, --messaging-create-sms) and
# libmm-glib to create and send messages. The interfaces are ModemManager's own introspection
# files where they are installed, so every property a client reads is there.
#
# Prints "modem ready" once it owns ModemManager's name, "sim read" once an app has read every
# property of the SIM (chatty's account is ready for conversations from then on); for each SMS
# made "create number=N
# text=T" (Python reprs, as before) and "created path=P properties=J"; for each one sent
# "send path=P number=N text=T" (JSON after the names: the text byte for byte).
#
# --times: each Send is preceded by "send at T", T in seconds of CLOCK_MONOTONIC.
# --control FILE: a JSON object read again at every call, so a test can change the answers
# between messages: {"create": ["org.freedesktop.ModemManager1.Error.Core.Failed", "why"],
# "send": [NAME, MESSAGE], "send_delay": SECONDS, "state": MODEM_STATE, "sim": false}; a missing
# member keeps the registered modem that takes every message.
import json
import os
import sys
import time

from gi.repository import Gio, GLib

INTERFACES = "/usr/share/dbus-1/interfaces"
ROOT = "/org/freedesktop/ModemManager1"
MODEM = ROOT + "/Modem/0"
SIM = ROOT + "/SIM/0"
MM_IF = "org.freedesktop.ModemManager1"
MODEM_IF, MESSAGING_IF, SIM_IF, SMS_IF = (MM_IF + s for s in (".Modem", ".Modem.Messaging", ".Sim", ".Sms"))
STATE_REGISTERED, CAPABILITY_GSM_UMTS, STORAGE_ME, LOCK_NONE = 8, 4, 2, 1
SMS_STATE_STORED, SMS_STATE_SENDING, SMS_STATE_SENT, PDU_SUBMIT = 1, 4, 5, 2

# Used where ModemManager's own files are missing: what chatty and libmm-glib read.
FALLBACK_XML = """
<node>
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
 <interface name="org.freedesktop.ModemManager1.Sms">
  <method name="Send"/>
  <method name="Store"><arg type="u" direction="in"/></method>
  <property name="State" type="u" access="read"/>
  <property name="PduType" type="u" access="read"/>
  <property name="Number" type="s" access="read"/>
  <property name="Text" type="s" access="read"/>
  <property name="Storage" type="u" access="read"/>
  <property name="Timestamp" type="s" access="read"/>
 </interface>
</node>"""
OBJECT_MANAGER_XML = """
<node>
 <interface name="org.freedesktop.DBus.ObjectManager">
  <method name="GetManagedObjects"><arg type="a{oa{sa{sv}}}" direction="out"/></method>
  <signal name="InterfacesAdded"><arg type="o"/><arg type="a{sa{sv}}"/></signal>
  <signal name="InterfacesRemoved"><arg type="o"/><arg type="as"/></signal>
 </interface>
</node>"""


def load_interfaces():
    files = {name: os.path.join(INTERFACES, name + ".xml") for name in (MM_IF, MODEM_IF, MESSAGING_IF, SIM_IF, SMS_IF)}
    if all(os.path.exists(f) for f in files.values()):
        found = {}
        for name, path in files.items():
            with open(path, encoding="utf-8") as f:
                for interface in Gio.DBusNodeInfo.new_for_xml(f.read()).interfaces:
                    found[interface.name] = interface
        return found
    return {i.name: i for i in Gio.DBusNodeInfo.new_for_xml(FALLBACK_XML).interfaces}


def split_types(signature):
    """The complete types a signature holds, one after the other ("u(ub)as" -> u, (ub), as)."""
    types, i = [], 0
    while i < len(signature):
        j = i
        while signature[j] == "a":
            j += 1
        if signature[j] in "({":
            depth = 0
            while True:
                depth += signature[j] in "({"
                depth -= signature[j] in ")}"
                j += 1
                if depth == 0:
                    break
        else:
            j += 1
        types.append(signature[i:j])
        i = j
    return types


def empty_value(signature):
    """The value GLib.Variant(signature, value) takes for a property nobody set."""
    if signature == "ay":
        return b""
    if signature.startswith("a{"):
        return {}
    if signature.startswith("a"):
        return []
    if signature.startswith("("):
        return tuple(empty_value(t) for t in split_types(signature[1:-1]))
    if signature == "v":
        return GLib.Variant("u", 0)
    return {"s": "", "o": "/", "b": False, "d": 0.0}.get(signature, 0)


control_file = None
if "--control" in sys.argv:
    control_file = sys.argv[sys.argv.index("--control") + 1]


def control():
    if not control_file or not os.path.exists(control_file):
        return {}
    with open(control_file, encoding="utf-8") as f:
        return json.load(f)


interfaces = load_interfaces()
SET = {
    MM_IF: {"Version": GLib.Variant("s", "1.20.4")},
    MODEM_IF: {
        "Sim": GLib.Variant("o", SIM), "State": GLib.Variant("i", STATE_REGISTERED),
        "OwnNumbers": GLib.Variant("as", ["+447700900999"]), "Manufacturer": GLib.Variant("s", "Test"),
        "Model": GLib.Variant("s", "Test"), "DeviceIdentifier": GLib.Variant("s", "test0"),
        "Device": GLib.Variant("s", "/sys/devices/test0"), "PrimaryPort": GLib.Variant("s", "ttyTEST0"),
        "UnlockRequired": GLib.Variant("u", LOCK_NONE), "CurrentCapabilities": GLib.Variant("u", CAPABILITY_GSM_UMTS),
        "SupportedCapabilities": GLib.Variant("au", [CAPABILITY_GSM_UMTS]), "Drivers": GLib.Variant("as", ["test"]),
        "Plugin": GLib.Variant("s", "test"), "EquipmentIdentifier": GLib.Variant("s", "350000000000000"),
        "SignalQuality": GLib.Variant("(ub)", (80, True)), "PowerState": GLib.Variant("u", 3)},
    MESSAGING_IF: {"SupportedStorages": GLib.Variant("au", [STORAGE_ME]), "DefaultStorage": GLib.Variant("u", STORAGE_ME)},
    SIM_IF: {"SimIdentifier": GLib.Variant("s", "8944000000000000000"), "Imsi": GLib.Variant("s", "234150000000000"),
             "OperatorIdentifier": GLib.Variant("s", "23415"), "OperatorName": GLib.Variant("s", "Test"),
             "Active": GLib.Variant("b", True)},
}


def properties(interface, given):
    """Every property of the interface: the given ones, the rest empty."""
    out = {}
    for p in interfaces[interface].properties:
        out[p.name] = given.get(p.name) or GLib.Variant(p.signature, empty_value(p.signature))
    return out


messages = {}  # path -> the Sms interface's properties
bus = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)


def modem_properties():
    c = control()
    given = dict(SET[MODEM_IF])
    if "state" in c:
        given["State"] = GLib.Variant("i", c["state"])
    if c.get("sim") is False:
        given["Sim"] = GLib.Variant("o", "/")
    return properties(MODEM_IF, given)


def messaging_properties():
    given = dict(SET[MESSAGING_IF], Messages=GLib.Variant("ao", sorted(messages)))
    return properties(MESSAGING_IF, given)


def refuse(invocation, answer):
    print("refused %s: %s" % (answer[0], answer[1]), flush=True)
    invocation.return_dbus_error(answer[0], answer[1])


def variant_json(value):
    return value.unpack() if isinstance(value, GLib.Variant) else value


def call(connection, sender, path, interface, method, args, invocation):
    c = control()
    if method == "GetManagedObjects":
        print("managed objects asked", flush=True)
        # Modems only, as ModemManager lists them; the SIM is an object of its own.
        objects = {MODEM: {MODEM_IF: modem_properties(), MESSAGING_IF: messaging_properties()}}
        invocation.return_value(GLib.Variant("(a{oa{sa{sv}}})", (objects,)))
    elif method == "List":
        invocation.return_value(GLib.Variant("(ao)", (sorted(messages),)))
    elif method == "Create":
        sms = args.unpack()[0]
        print("create number=%r text=%r" % (sms.get("number"), sms.get("text")), flush=True)
        if c.get("create"):
            return refuse(invocation, c["create"])
        created = ROOT + "/SMS/%d" % len(messages)
        print("created path=%s properties=%s" % (created, json.dumps({k: variant_json(v) for k, v in sms.items()},
                                                                     ensure_ascii=False, sort_keys=True)), flush=True)
        messages[created] = properties(SMS_IF, {
            "State": GLib.Variant("u", SMS_STATE_STORED), "PduType": GLib.Variant("u", PDU_SUBMIT),
            "Number": GLib.Variant("s", sms.get("number", "")), "Text": GLib.Variant("s", sms.get("text", "")),
            "Storage": GLib.Variant("u", STORAGE_ME)})
        bus.register_object(created, interfaces[SMS_IF], call, get, None)
        invocation.return_value(GLib.Variant("(o)", (created,)))
        # As ModemManager says of a message a client made: added, not received.
        connection.emit_signal(None, MODEM, MESSAGING_IF, "Added", GLib.Variant("(ob)", (created, False)))
    elif method == "Send" and path in messages:
        sms = messages[path]
        if "--times" in sys.argv:  # when the call came, on the clock a measuring script reads too
            print("send at %.6f" % time.monotonic(), flush=True)
        print("send path=%s number=%s text=%s" % (path, json.dumps(sms["Number"].unpack(), ensure_ascii=False),
                                                 json.dumps(sms["Text"].unpack(), ensure_ascii=False)), flush=True)
        if c.get("send"):
            return refuse(invocation, c["send"])

        def sent():
            sms["State"] = GLib.Variant("u", SMS_STATE_SENT)
            invocation.return_value(None)
            return False
        sms["State"] = GLib.Variant("u", SMS_STATE_SENDING)
        if c.get("send_delay"):
            GLib.timeout_add(int(c["send_delay"] * 1000), sent)
        else:
            sent()
    elif method == "Delete":
        messages.pop(args.unpack()[0], None)
        invocation.return_value(None)
    else:
        invocation.return_value(None)


sim_read_by = {}


def get(connection, sender, path, interface, name):
    if interface == SIM_IF:
        names = sim_read_by.setdefault(sender, set())
        if name not in names and len(names | {name}) == len(interfaces[SIM_IF].properties):
            print("sim read", flush=True)
        names.add(name)
    if interface == SMS_IF:
        return messages[path][name]
    if interface == MODEM_IF:
        return modem_properties()[name]
    if interface == MESSAGING_IF:
        return messaging_properties()[name]
    return properties(interface, SET[interface])[name]


manager = Gio.DBusNodeInfo.new_for_xml(OBJECT_MANAGER_XML).interfaces[0]
bus.register_object(ROOT, manager, call, get, None)
for path, interface in ((ROOT, MM_IF), (MODEM, MODEM_IF), (MODEM, MESSAGING_IF), (SIM, SIM_IF)):
    bus.register_object(path, interfaces[interface], call, get, None)
Gio.bus_own_name_on_connection(bus, MM_IF, Gio.BusNameOwnerFlags.NONE,
                               lambda *a: print("modem ready", flush=True), lambda *a: print("name lost", flush=True))
GLib.MainLoop().run()
