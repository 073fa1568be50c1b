#include "device/device_connection.h"

DeviceConnection g_DeviceConnection;
