// Resource IDs of the program: dialogs, strings, icons, controls and the
// About command, with their Windows values.
#pragma once

inline constexpr unsigned IDD_ABOUTBOX = 100;
inline constexpr unsigned IDS_ABOUTBOX = 101;
inline constexpr unsigned IDD_CORVEL_DIALOG = 102;
inline constexpr unsigned IDR_MAINFRAME = 128;

inline constexpr int IDC_OPEN_DEVICE = 1000;
inline constexpr int IDC_VERSION = 1001;
inline constexpr int IDC_VENDOR_ID = 1002;
inline constexpr int IDC_PRODUCT_ID = 1003;
inline constexpr int IDC_CLOSE_DEVICE = 1004;
inline constexpr int IDC_RECEIVE = 1005;
inline constexpr int IDC_SEND_TEXT = 1006;
inline constexpr int IDC_HEX_RECEIVE = 1007;
inline constexpr int IDC_HEX_SEND = 1008;
inline constexpr int IDC_CLEAR_RECEIVE = 1009;
inline constexpr int IDC_SEND = 1010;
inline constexpr int IDC_EXIT = 1011;

// The About entry of the system menu (a WM_SYSCOMMAND ID: low 4 bits clear).
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;
