#!/usr/bin/python3
# A GPS receiver behind a Unix socket, as GeoClue's [network-nmea] nmea-socket= reads one (gps-share
# serves the modem's GPS so on a phone): to each client that connects, a GGA and an RMC sentence
# with a fix at LATITUDE,LONGITUDE every second, stamped with the time of sending as a receiver
# does. Prints "listening" once the socket takes clients and "connected" for each.
#   nmea_socket.py PATH LATITUDE LONGITUDE
import datetime
import os
import socket
import sys
import threading
import time

path, latitude, longitude = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])


def sentence(body):
    checksum = 0
    for c in body:
        checksum ^= ord(c)
    return ("$%s*%02X\r\n" % (body, checksum)).encode()


def degrees(value, width, positive, negative):
    whole = int(abs(value))
    minutes = (abs(value) - whole) * 60
    return "%0*d%07.4f" % (width, whole, minutes), positive if value >= 0 else negative


def fix():
    now = datetime.datetime.now(datetime.timezone.utc)
    stamp = now.strftime("%H%M%S.") + "%02d" % (now.microsecond // 10000)
    lat, ns = degrees(latitude, 2, "N", "S")
    lon, ew = degrees(longitude, 3, "E", "W")
    return (sentence("GPGGA,%s,%s,%s,%s,%s,1,08,0.9,519.0,M,47.0,M,," % (stamp, lat, ns, lon, ew)) +
            sentence("GPRMC,%s,A,%s,%s,%s,%s,0.0,0.0,%s,,,A" % (stamp, lat, ns, lon, ew, now.strftime("%d%m%y"))))


def serve(client):
    try:
        while True:
            client.sendall(fix())
            time.sleep(1)
    except OSError:
        client.close()


if os.path.exists(path):
    os.unlink(path)
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(path)
server.listen(8)
print("listening", flush=True)
while True:
    client, _ = server.accept()
    print("connected", flush=True)
    threading.Thread(target=serve, args=(client,), daemon=True).start()
