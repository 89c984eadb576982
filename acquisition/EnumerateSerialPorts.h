#pragma once
// Lists the machine's serial ports for the serial-capture settings.

// Called once per port with its name ("COM3"); a result of 0 ends the listing.
using ComPortFoundCallback = int (*)(void* user, const char* portName);

// Re-reads the port table from udev and calls the callback for every present
// port in ascending order. True on success (also when there is no port);
// false with errno EINVAL for a null callback, or udev's error.
bool EnumerateSerialPorts(ComPortFoundCallback callback, void* user);
