// Resource IDs of the program: dialogs, strings, icons, controls and the
// About command, with their Windows values.
#pragma once

inline constexpr unsigned IDD_ABOUTBOX = 100;
inline constexpr unsigned IDS_ABOUTBOX = 101;
inline constexpr unsigned IDD_CORVEL_DIALOG = 102;
inline constexpr unsigned IDS_PICK_DEVICE = 103;
inline constexpr unsigned IDR_MAINFRAME = 128;
inline constexpr unsigned IDD_DEVICE_PICKER = 130;
inline constexpr unsigned IDD_FIELD_DEFINITIONS = 134;
inline constexpr unsigned IDD_PERIODIC_SEND = 140;
inline constexpr unsigned IDS_PERIODIC_SEND = 141;
inline constexpr unsigned IDS_PERIODIC_STOP = 142;
inline constexpr unsigned IDS_STATUS_BAND = 143;
inline constexpr unsigned IDD_REPORT_DESCRIPTOR = 131;
inline constexpr unsigned IDD_FEATURE_REPORT = 132;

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

// The device picker (template 130).
inline constexpr int IDC_DEVICE_LIST = 1020;
inline constexpr int IDC_DEVICE_HINT = 1021;

// The field definitions (template 134).
inline constexpr int IDC_FIELD_TITLE = 1070;
inline constexpr int IDC_FIELD_TEXT = 1071;
inline constexpr int IDC_FIELD_PROBLEM = 1072;
inline constexpr int IDC_FIELD_IMPORT = 1073;
inline constexpr int IDC_FIELD_EXPORT = 1074;
// The periodic-send dialog (template 140).
inline constexpr int IDC_PERIODIC_INTERVAL = 1030;
inline constexpr int IDC_PERIODIC_COUNT = 1031;
inline constexpr int IDC_PERIODIC_WHAT = 1032;
// The status band inside the empty group box under the identifier row.
inline constexpr int IDC_STATUS_BAND = 1040;

// The report descriptor window (template 131).
inline constexpr int IDC_DESCRIPTOR_TEXT = 1050;
inline constexpr int IDC_DESCRIPTOR_COPY = 1051;

// The feature report dialog (template 132).
inline constexpr int IDC_REPORT_ID = 1060;
inline constexpr int IDC_GET_FEATURE = 1061;
inline constexpr int IDC_GET_INPUT = 1062;
inline constexpr int IDC_FEATURE_DATA = 1063;
inline constexpr int IDC_SET_FEATURE = 1064;
inline constexpr int IDC_REQUEST_LOG = 1065;

// The receive area's context menu.
inline constexpr int ID_RECEIVE_COPY = 32771;
inline constexpr int ID_RECEIVE_SELECT_ALL = 32772;
inline constexpr int ID_RECEIVE_SAVE = 32773;
inline constexpr int ID_RECEIVE_TIMESTAMPS = 32774;
inline constexpr int ID_RECEIVE_CLEAR = 32775;
inline constexpr int ID_RECEIVE_SHOW_SENT = 32776;
inline constexpr int ID_RECEIVE_FIELDS = 32777;
inline constexpr int ID_RECEIVE_RECORD = 32778;

// The send field's context menu; the last ten sent texts are
// ID_SEND_HISTORY_FIRST and the nine IDs after it.
inline constexpr int ID_SEND_CUT = 32790;
inline constexpr int ID_SEND_COPY = 32791;
inline constexpr int ID_SEND_PASTE = 32792;
inline constexpr int ID_SEND_SELECT_ALL = 32793;
inline constexpr int ID_SEND_PERIODIC = 32794;
inline constexpr int ID_SEND_REMEMBER_HISTORY = 32795;
inline constexpr int ID_SEND_HISTORY_FIRST = 32800;

// The About entry of the system menu (a WM_SYSCOMMAND ID: low 4 bits clear).
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;
// The device picker's entry, before the About entry.
inline constexpr unsigned IDM_PICK_DEVICE = 0x0020;
// The field definitions and the plot window, a group before About.
inline constexpr unsigned IDM_FIELD_DEFINITIONS = 0x0050;
inline constexpr unsigned IDM_PLOT_WINDOW = 0x0060;
// The bench loop's entries: periodic send and the status band.
inline constexpr unsigned IDM_PERIODIC_SEND = 0x0190;
inline constexpr unsigned IDM_STATUS_BAND = 0x01A0;
// The report windows' entries, one group before About's separator.
inline constexpr unsigned IDM_REPORT_DESCRIPTOR = 0x0030;
inline constexpr unsigned IDM_FEATURE_REPORT = 0x0040;
