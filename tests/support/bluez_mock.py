#!/usr/bin/python3
"""bluetoothd on a private system bus, for the tests of what speaks BlueZ's D-Bus API
(tests/support/BluezMock.h): python-dbusmock's bluez5 template with the adapter hci0 and one
paired voice remote on it, with the ATVV service (command, audio and control characteristics),
the Device Information service (model number, manufacturer name) and org.bluez.Battery1, as
bluetoothd shows a bonded remote whose Battery service its battery plugin took.

The remote speaks its side of ATVV: it answers the capabilities request (0x0A) on the control
characteristic and records every write to its command characteristic. Its audio characteristic
offers AcquireNotify (a SOCK_SEQPACKET socket, one packet per notification); its control
characteristic does not, so its notifications are PropertiesChanged(Value) after StartNotify.
Beside them it carries what a client must ignore: a characteristic whose UUID is no UUID and
one of a service that does not exist.

    bluez_mock.py [--name NAME] [--model MODEL] [--address ADDRESS] [--connected]

prints the bus address, then follows one command a line on its standard input, answering one
line each: "ok", "ok <answer>" or "error <why>". It ends, taking the bus down, when its input
ends. Characteristics are named audio, control, command, model, manufacturer.

    advertise              the remote advertises; discovering clients hear it (RSSI -60)
    rename <name...>       the remote's Name changes
    discovery-filter       the last discovery filter set, as key=value words
    drop                   the remote ends its link (Connected and ServicesResolved false)
    reconnect              bluetoothd links the remote itself, as it does a bonded HID remote
    power off|on|blocked   the adapter's power (blocked: rfkill, PowerState "off-blocked")
    remove device|adapter [name]   the remote's (or an adapter's, hci0 by default) objects
                           leave the bus
    add-adapter <name>     another adapter ("hci1") comes
    bluez gone|back        bluetoothd's name leaves the bus, or comes back
    battery <percent>      org.bluez.Battery1's Percentage
    notify <char> <hex>    a notification, on the acquired socket or as PropertiesChanged(Value)
    value-not-s <char>     PropertiesChanged(Value) carrying a string, not bytes
    hangup <char>          the remote ends the acquired notification socket
    ask-microphone         the remote asks for the microphone (0x08 on control)
    stream <file>          stream start, the file's IMA ADPCM bytes as audio notifications of
                           120 bytes every 15 ms, then stream stop
    writes                 the writes to the command characteristic so far, as hex
    fail-next <char> <error> <message...>   the next request of the characteristic fails so
    fail-connect <count> <message...>       the next <count> Connect calls fail so
    hold-connect           Connect calls wait until release-connect (or removal, or drop)
    release-connect        held Connect calls succeed
    hold-reads <char>      reads of the characteristic wait (until the remote leaves)
    resolve-later          connections leave ServicesResolved false until resolve
    resolve                bluetoothd has resolved the remote's services
    deny-access            the bus refuses GetManagedObjects to clients (AccessDenied)
    calls <method>         how often a method of the remote or the adapter was called
"""

import argparse
import os
import signal
import socket
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
import dbusmock
from dbusmock import mockobject
from gi.repository import GLib

BLUEZ = 'org.bluez'
OBJECT_MANAGER = 'org.freedesktop.DBus.ObjectManager'
ADAPTER = 'org.bluez.Adapter1'
DEVICE = 'org.bluez.Device1'
SERVICE = 'org.bluez.GattService1'
CHARACTERISTIC = 'org.bluez.GattCharacteristic1'
BATTERY = 'org.bluez.Battery1'
ADAPTER_PATH = '/org/bluez/hci0'


def atvv(number):
    return f'ab5e{number:04x}-5a21-4f05-bc7d-af01f617b664'


def assigned(number):
    return f'0000{number:04x}-0000-1000-8000-00805f9b34fb'


def method(interface, name, in_signature, out_signature, function, asynchronous=False):
    """A method entry as dbusmock dispatches it, so it may answer later (asynchronous)."""
    keywords = {'in_signature': in_signature, 'out_signature': out_signature}
    if asynchronous:
        keywords['async_callbacks'] = ('reply', 'error')
    function.__name__ = name  # introspection names the method so
    wrapped = dbus.service.method(interface, **keywords)(function)
    return (in_signature, out_signature, function, wrapped)


def update(obj, interface, changes, invalidated=()):
    """Sets the properties, adding those that are missing, and says so, as bluetoothd does."""
    properties = obj.props.setdefault(interface, {})
    properties.update(changes)
    for name in invalidated:
        properties.pop(name, None)
    obj.EmitSignal(dbus.PROPERTIES_IFACE, 'PropertiesChanged', 'sa{sv}as',
                   [interface, dbus.Dictionary(changes, signature='sv'),
                    dbus.Array(invalidated, signature='s')])


def bluez_error(name, message):
    return dbus.exceptions.DBusException(message, name=name)


class Remote:
    def __init__(self, manager, arguments):
        self.manager = manager
        self.name = arguments.name
        self.model = arguments.model
        self.address = arguments.address
        self.path = ADAPTER_PATH + '/dev_' + self.address.replace(':', '_')
        self.advertising = False
        self.connected = False
        self.writes = []
        self.sockets = {}
        self.failures = {}
        self.connect_failures = []
        self.held_connects = []
        self.holding_connects = False
        self.resolving_later = False
        self.held_reads = {}
        self.calls = {}
        self.streaming = None
        self.characteristics = {}
        self.session = 0
        self.discovery_filter = None
        self.build(arguments.connected)

    # ---- The objects ----

    def build(self, connected):
        self.manager.AddDevice('hci0', self.address, self.name)
        device = mockobject.objects[self.path]
        properties = device.props[DEVICE]
        del properties['RSSI']
        properties['Alias'] = dbus.String('Living room remote', variant_level=1)
        properties['Paired'] = dbus.Boolean(True, variant_level=1)
        properties['Bonded'] = dbus.Boolean(True, variant_level=1)
        properties['Trusted'] = dbus.Boolean(True, variant_level=1)
        properties['AddressType'] = dbus.String('public', variant_level=1)
        properties['UUIDs'] = dbus.Array(
            [atvv(1)], signature='s',
            variant_level=1)
        device.paired = True
        device.methods[DEVICE]['Connect'] = method(
            DEVICE, 'Connect', '', '', lambda obj, reply, error: self.connect_call(reply, error),
            True)
        device.methods[DEVICE]['Disconnect'] = method(DEVICE, 'Disconnect', '', '',
                                                      lambda obj: self.disconnect_call())
        device.AddProperties(BATTERY, {'Percentage': dbus.Byte(85, variant_level=1),
                                       'Source': dbus.String('GATT', variant_level=1)})
        self.device = device

        self.add_service('service000c', atvv(1), 0x000c)
        self.add_characteristic('command', 'service000c', 'char000d', atvv(2), 0x000d,
                                ['write-without-response', 'write'])
        self.add_characteristic('audio', 'service000c', 'char000f', atvv(3), 0x000f, ['notify'],
                                acquirable=True)
        # Without a Handle property: its handle is read from its path. It can be read too, so
        # that a read's own Value change meets the notifications.
        self.add_characteristic('control', 'service000c', 'char0012', atvv(4), None,
                                ['read', 'notify'], answer=bytes([0x0b]))
        self.add_characteristic('unparsable', 'service000c', 'char0015', 'not-a-uuid', 0x0015,
                                ['read'])
        self.add_service('service0020', assigned(0x180a), 0x0020)
        self.add_characteristic('model', 'service0020', 'char0021', assigned(0x2a24), 0x0021,
                                ['read'], answer=self.model.encode())
        self.add_characteristic('manufacturer', 'service0020', 'char0023', assigned(0x2a29),
                                0x0023, ['read'], answer=b'Xiaomi')
        # A characteristic of a service the remote does not have.
        self.add_characteristic('orphan', 'service00f0', 'char00f1', assigned(0x2a00), 0x00f1,
                                ['read'])
        if connected:
            self.set_connected(True)

    def add_service(self, leaf, uuid, handle):
        path = self.path + '/' + leaf
        self.manager.AddObject(path, SERVICE, {
            'UUID': dbus.String(uuid, variant_level=1),
            'Primary': dbus.Boolean(True, variant_level=1),
            'Device': dbus.ObjectPath(self.path, variant_level=1),
            'Handle': dbus.UInt16(handle, variant_level=1),
        }, [])

    def add_characteristic(self, name, service_leaf, leaf, uuid, handle, flags, acquirable=False,
                           answer=b''):
        path = self.path + '/' + service_leaf + '/' + leaf
        properties = {
            'UUID': dbus.String(uuid, variant_level=1),
            'Service': dbus.ObjectPath(self.path + '/' + service_leaf, variant_level=1),
            'Value': dbus.Array([], signature='y', variant_level=1),
            'Notifying': dbus.Boolean(False, variant_level=1),
            'Flags': dbus.Array(flags, signature='s', variant_level=1),
        }
        if handle is not None:
            properties['Handle'] = dbus.UInt16(handle, variant_level=1)
        if acquirable:
            properties['NotifyAcquired'] = dbus.Boolean(False, variant_level=1)
        self.manager.AddObject(path, CHARACTERISTIC, properties, [])
        characteristic = mockobject.objects[path]
        characteristic.remote_name = name
        characteristic.answer = answer
        characteristic.flags = flags
        table = characteristic.methods.setdefault(CHARACTERISTIC, {})
        remote = self
        table['ReadValue'] = method(
            CHARACTERISTIC, 'ReadValue', 'a{sv}', 'ay',
            lambda obj, options, reply, error: remote.read(obj, reply, error), True)
        table['WriteValue'] = method(
            CHARACTERISTIC, 'WriteValue', 'aya{sv}', '',
            lambda obj, value, options: remote.write(obj, value, options))
        table['StartNotify'] = method(CHARACTERISTIC, 'StartNotify', '', '',
                                      lambda obj: remote.start_notify(obj))
        table['StopNotify'] = method(CHARACTERISTIC, 'StopNotify', '', '',
                                     lambda obj: remote.stop_notify(obj))
        if acquirable:
            table['AcquireNotify'] = method(
                CHARACTERISTIC, 'AcquireNotify', 'a{sv}', 'hq',
                lambda obj, options: remote.acquire_notify(obj))
        self.characteristics[name] = characteristic

    def character(self, name):
        if name not in self.characteristics:
            raise ValueError('no characteristic ' + name)
        return self.characteristics[name]

    # ---- What clients ask of it ----

    def count(self, name):
        self.calls[name] = self.calls.get(name, 0) + 1

    def take_failure(self, characteristic):
        failure = self.failures.pop(characteristic.remote_name, None)
        if failure:
            raise bluez_error(*failure)

    def require_link(self):
        if not self.connected:
            raise bluez_error('org.bluez.Error.NotConnected', 'Not Connected')

    def connect_call(self, reply, error):
        self.count('Connect')
        if self.connect_failures:
            error(bluez_error('org.bluez.Error.Failed', self.connect_failures.pop(0)))
        elif self.holding_connects:
            self.held_connects.append((reply, error))
        else:
            self.set_connected(True)
            reply()

    def disconnect_call(self):
        self.count('Disconnect')
        for _, error in self.held_connects:
            error(bluez_error('org.bluez.Error.Failed', 'Operation aborted'))
        self.held_connects = []
        if not self.connected:
            raise bluez_error('org.bluez.Error.NotConnected', 'Not Connected')
        self.set_connected(False)

    def read(self, characteristic, reply, error):
        self.count('ReadValue')
        try:
            self.require_link()
            self.take_failure(characteristic)
            if 'read' not in characteristic.flags:
                raise bluez_error('org.bluez.Error.NotPermitted', 'Read not permitted')
        except dbus.exceptions.DBusException as failure:
            error(failure)
            return
        if characteristic.remote_name in self.held_reads:
            self.held_reads[characteristic.remote_name].append(error)
            return
        value = dbus.Array(list(characteristic.answer), signature='y')
        # bluetoothd caches what it read, and says so before it answers.
        update(characteristic, CHARACTERISTIC, {'Value': value})
        reply(value)

    def write(self, characteristic, value, options):
        self.count('WriteValue')
        self.require_link()
        self.take_failure(characteristic)
        if characteristic.remote_name != 'command':
            raise bluez_error('org.bluez.Error.NotSupported', 'Operation is not supported')
        self.writes.append(bytes(value))
        if value and value[0] == 0x0a:
            # The capabilities answer goes out after the write's own answer.
            GLib.idle_add(self.send, 'control', bytes([0x0b, 0x01, 0x00, 0x03, 0x01, 0x00, 0x78]))

    def start_notify(self, characteristic):
        self.count('StartNotify')
        self.require_link()
        self.take_failure(characteristic)
        update(characteristic, CHARACTERISTIC, {'Notifying': dbus.Boolean(True)})

    def stop_notify(self, characteristic):
        self.count('StopNotify')
        update(characteristic, CHARACTERISTIC, {'Notifying': dbus.Boolean(False)})

    def acquire_notify(self, characteristic):
        self.count('AcquireNotify')
        self.require_link()
        self.take_failure(characteristic)
        if characteristic.remote_name in self.sockets:
            raise bluez_error('org.bluez.Error.NotPermitted', 'Notify acquired')
        mine, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        name = characteristic.remote_name
        # The client closing its end ends the notifications.
        watch = GLib.io_add_watch(mine.fileno(), GLib.IO_HUP | GLib.IO_ERR,
                                  lambda *_: self.release(name, mine, watched=False))
        self.sockets[name] = (mine, watch)
        update(characteristic, CHARACTERISTIC, {'NotifyAcquired': dbus.Boolean(True),
                                                         'Notifying': dbus.Boolean(True)})
        handle = dbus.types.UnixFd(theirs)
        theirs.close()
        return (handle, dbus.UInt16(23))

    def release(self, name, which=None, watched=True):
        acquired = self.sockets.get(name)
        if acquired is None or (which is not None and acquired[0] is not which):
            return False
        del self.sockets[name]
        if watched:
            GLib.source_remove(acquired[1])
        acquired[0].close()
        update(self.characteristics[name], CHARACTERISTIC,
               {'NotifyAcquired': dbus.Boolean(False), 'Notifying': dbus.Boolean(False)})
        return False

    # ---- What the remote does ----

    def set_connected(self, connected):
        self.connected = connected
        self.device.connected = connected
        resolved = connected and not self.resolving_later
        update(self.device, DEVICE, {'Connected': dbus.Boolean(connected),
                                     'ServicesResolved': dbus.Boolean(resolved)})
        if not connected:
            self.stop_stream()
            for name in list(self.sockets):
                self.release(name)
            for characteristic in self.characteristics.values():
                if characteristic.props[CHARACTERISTIC]['Notifying']:
                    update(characteristic, CHARACTERISTIC,
                                                    {'Notifying': dbus.Boolean(False)})

    def send(self, name, value):
        characteristic = self.characteristics[name]
        acquired = self.sockets.get(name)
        if acquired is not None:
            try:
                acquired[0].send(value)
            except OSError:
                self.release(name)
        elif characteristic.props[CHARACTERISTIC]['Notifying']:
            update(characteristic, CHARACTERISTIC,
                                            {'Value': dbus.Array(list(value), signature='y')})
        return False

    def advertise(self):
        self.advertising = True
        self.heard()

    def heard(self):
        adapter = mockobject.objects.get(ADAPTER_PATH)
        if (self.advertising and self.path in mockobject.objects and adapter is not None and
                adapter.props[ADAPTER]['Discovering']):
            update(self.device, DEVICE, {'RSSI': dbus.Int16(-60)})

    def stream(self, file):
        with open(file, 'rb') as source:
            audio = source.read()
        self.stop_stream()
        self.session = (self.session + 1) % 256
        self.send('control', bytes([0x04, 0x01, 0x02, self.session]))
        chunks = [audio[at:at + 120] for at in range(0, len(audio), 120)]

        def next_chunk():
            if chunks:
                self.send('audio', chunks.pop(0))
                return True
            self.send('control', bytes([0x00, 0x00]))
            self.streaming = None
            return False

        self.streaming = GLib.timeout_add(15, next_chunk)

    def stop_stream(self):
        if self.streaming is not None:
            GLib.source_remove(self.streaming)
            self.streaming = None

    def leave(self):
        """The remote's objects leave the bus; then the requests still waiting fail."""
        self.stop_stream()
        for name in list(self.sockets):
            self.release(name)
        children = sorted((path for path in mockobject.objects if path.startswith(self.path + '/')),
                          reverse=True)
        for path in children + [self.path]:
            interfaces = list(mockobject.objects[path].props.keys())
            self.manager.RemoveObject(path)
            self.manager.EmitSignal(OBJECT_MANAGER, 'InterfacesRemoved', 'oas',
                                    [dbus.ObjectPath(path), interfaces])
        self.characteristics = {}
        for errors in self.held_reads.values():
            for error in errors:
                error(bluez_error('org.bluez.Error.Failed', 'Not connected'))
        self.held_reads = {}
        for _, error in self.held_connects:
            error(bluez_error('org.bluez.Error.Failed', 'Device removed'))
        self.held_connects = []


def discovery_methods(remote, adapter):
    """The template's discovery, with the filter kept for the tests to see, the remote heard
    while it advertises, and every RSSI dropped when discovery ends, as bluetoothd does."""
    start = adapter.methods[ADAPTER]['StartDiscovery'][2]
    stop = adapter.methods[ADAPTER]['StopDiscovery'][2]
    set_filter = adapter.methods[ADAPTER]['SetDiscoveryFilter'][2]

    def set_discovery_filter(obj, discovery_filter):
        remote.count('SetDiscoveryFilter')
        set_filter(obj, discovery_filter)
        remote.discovery_filter = discovery_filter

    def start_discovery(obj):
        remote.count('StartDiscovery')
        start(obj)
        remote.heard()

    def stop_discovery(obj):
        remote.count('StopDiscovery')
        stop(obj)
        if remote.path in mockobject.objects and 'RSSI' in remote.device.props[DEVICE]:
            update(remote.device, DEVICE, {}, ['RSSI'])

    adapter.methods[ADAPTER]['StartDiscovery'] = method(ADAPTER, 'StartDiscovery', '', '',
                                                        start_discovery)
    adapter.methods[ADAPTER]['StopDiscovery'] = method(ADAPTER, 'StopDiscovery', '', '',
                                                       stop_discovery)
    adapter.methods[ADAPTER]['SetDiscoveryFilter'] = method(
        ADAPTER, 'SetDiscoveryFilter', 'a{sv}', '', set_discovery_filter)


class Commands:
    def __init__(self, bus, manager, remote):
        self.bus = bus
        self.manager = manager
        self.remote = remote

    def run(self, line):
        words = line.split()
        if not words:
            return 'error empty command'
        verb, arguments = words[0], words[1:]
        handler = getattr(self, 'do_' + verb.replace('-', '_'), None)
        if handler is None:
            return 'error unknown command ' + verb
        try:
            answer = handler(*arguments)
        except (ValueError, TypeError, KeyError, OSError, dbus.exceptions.DBusException) as failure:
            return 'error ' + str(failure).replace('\n', ' ')
        return 'ok' if answer is None else 'ok ' + answer

    def adapter(self):
        return mockobject.objects[ADAPTER_PATH]

    def do_advertise(self):
        self.remote.advertise()

    def do_rename(self, *name):
        update(self.remote.device, DEVICE, {'Name': dbus.String(' '.join(name))})

    def do_discovery_filter(self):
        found = self.remote.discovery_filter
        if found is None:
            return 'none'
        return ' '.join(f'{key}={",".join(value) if isinstance(value, list) else value}'
                        for key, value in sorted(found.items()))

    def do_drop(self):
        self.remote.set_connected(False)

    def do_reconnect(self):
        self.remote.set_connected(True)

    def do_power(self, state):
        if state == 'on':
            changes = {'Powered': dbus.Boolean(True), 'PowerState': dbus.String('on')}
        elif state in ('off', 'blocked'):
            if self.remote.connected:
                self.remote.set_connected(False)
            changes = {'Powered': dbus.Boolean(False),
                       'PowerState': dbus.String('off' if state == 'off' else 'off-blocked')}
        else:
            raise ValueError('power on, off or blocked')
        adapter = self.adapter()
        adapter.props[ADAPTER].setdefault('PowerState', dbus.String('on', variant_level=1))
        update(adapter, ADAPTER, changes)

    def do_remove(self, what, name='hci0'):
        if what == 'device':
            self.remote.leave()
        elif what == 'adapter':
            if name == 'hci0' and self.remote.path in mockobject.objects:
                self.remote.leave()
            self.manager.RemoveAdapter(name)
        else:
            raise ValueError('remove device or adapter')

    def do_add_adapter(self, name):
        self.manager.AddAdapter(name, 'lumaro-test')

    def do_bluez(self, what):
        if what == 'gone':
            self.bus.release_name(BLUEZ)
        elif what == 'back':
            self.bus.request_name(BLUEZ)
        else:
            raise ValueError('bluez gone or back')

    def do_battery(self, percent):
        update(self.remote.device, BATTERY, {'Percentage': dbus.Byte(int(percent))})

    def do_notify(self, name, value):
        self.remote.character(name)
        self.remote.send(name, bytes.fromhex(value))

    def do_value_not_s(self, name):
        update(self.remote.character(name), CHARACTERISTIC,
                                                     {'Value': dbus.String('not bytes')})

    def do_hangup(self, name):
        self.remote.character(name)
        self.remote.release(name)

    def do_ask_microphone(self):
        self.remote.send('control', bytes([0x08]))

    def do_stream(self, file):
        self.remote.stream(file)

    def do_writes(self):
        return ' '.join(write.hex() for write in self.remote.writes)

    def do_fail_next(self, name, error, *message):
        self.remote.character(name)
        self.remote.failures[name] = (error, ' '.join(message))

    def do_fail_connect(self, count, *message):
        self.remote.connect_failures += [' '.join(message)] * int(count)

    def do_hold_connect(self):
        self.remote.holding_connects = True

    def do_release_connect(self):
        self.remote.holding_connects = False
        held, self.remote.held_connects = self.remote.held_connects, []
        for reply, _ in held:
            self.remote.set_connected(True)
            reply()

    def do_resolve_later(self):
        self.remote.resolving_later = True

    def do_resolve(self):
        update(self.remote.device, DEVICE, {'ServicesResolved': dbus.Boolean(True)})

    def do_deny_access(self):
        def refuse(_manager):
            raise bluez_error('org.freedesktop.DBus.Error.AccessDenied', 'Rejected send message')
        self.manager.methods[OBJECT_MANAGER]['GetManagedObjects'] = method(
            OBJECT_MANAGER, 'GetManagedObjects', '', 'a{oa{sa{sv}}}', refuse)

    def do_hold_reads(self, name):
        self.remote.character(name)
        self.remote.held_reads.setdefault(name, [])

    def do_calls(self, name):
        return str(self.remote.calls.get(name, 0))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--name', default='MI RC')
    parser.add_argument('--model', default='RC003')
    parser.add_argument('--address', default='A4:C1:38:00:B0:03')
    parser.add_argument('--connected', action='store_true')
    arguments = parser.parse_args()

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    dbusmock.DBusTestCase.start_system_bus()
    try:
        bus = dbusmock.DBusTestCase.get_dbus(system_bus=True)
        name = dbus.service.BusName(BLUEZ, bus, allow_replacement=True, replace_existing=True,
                                    do_not_queue=True)
        manager = mockobject.DBusMockObject(name, '/', OBJECT_MANAGER, {}, os.devnull, True)
        mockobject.objects['/'] = manager
        manager.AddTemplate('bluez5', {})
        manager.AddAdapter('hci0', 'lumaro-test')
        remote = Remote(manager, arguments)
        discovery_methods(remote, mockobject.objects[ADAPTER_PATH])
        commands = Commands(bus, manager, remote)

        loop = GLib.MainLoop()
        pending = bytearray()

        def on_input(fd, condition):
            data = os.read(fd, 4096)
            if not data:
                loop.quit()
                return False
            pending.extend(data)
            while b'\n' in pending:
                line, _, rest = bytes(pending).partition(b'\n')
                pending[:] = rest
                print(commands.run(line.decode()), flush=True)
            return True

        GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, on_input)
        print(os.environ['DBUS_SYSTEM_BUS_ADDRESS'], flush=True)
        loop.run()
    finally:
        # dbus-daemon ends promptly on SIGTERM; nothing here waits for it.
        os.kill(dbusmock.DBusTestCase.system_bus_pid, signal.SIGTERM)


main()
