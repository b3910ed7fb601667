#!/usr/bin/python3
# Writes what KWin shows on one output as a PNG, through KWin's own screenshot
# service. KWin must allow the caller: the harness's KWin runs with
# KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1. ImageMagick turns the raw pixels into
# the PNG. The README's picture of KWin was taken so, in a session set up as
# the harness sets up its own (run with that session's environment):
#   screenshot.py OUTPUT_NAME PNG        (the first virtual output is Virtual-0)
import os
import subprocess
import sys
import threading

from gi.repository import Gio, GLib

output, png = sys.argv[1], sys.argv[2]
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
read_end, write_end = os.pipe()
pixels = bytearray()


def drain():
    with os.fdopen(read_end, 'rb') as pipe:
        for chunk in iter(lambda: pipe.read(65536), b''):
            pixels.extend(chunk)


reader = threading.Thread(target=drain)
reader.start()
fds = Gio.UnixFDList.new_from_array([write_end])
reply, _ = bus.call_with_unix_fd_list_sync(
    'org.kde.KWin', '/org/kde/KWin/ScreenShot2', 'org.kde.KWin.ScreenShot2', 'CaptureScreen',
    GLib.Variant('(sa{sv}h)', (output, {'native-resolution': GLib.Variant('b', True)}, 0)),
    GLib.VariantType('(a{sv})'), Gio.DBusCallFlags.NONE, 10000, fds, None)
# KWin has its own copy now: the pipe ends when KWin has written the picture.
os.close(write_end)
reader.join()
info = reply.unpack()[0]
width, height, stride = info['width'], info['height'], info['stride']
# QImage's 32-bit formats are words in native order: B, G, R, A bytes here.
rows = b''.join(bytes(pixels[y * stride:y * stride + width * 4]) for y in range(height))
subprocess.run(['convert', '-size', f'{width}x{height}', '-depth', '8', 'bgra:-', png],
               input=rows, check=True)
