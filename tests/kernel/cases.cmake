# Every case of the kernel guest, in the order it runs. Add a line per test
# binary (or per gtest filter that needs other gadgets); all run in one boot.
# A case has at most four gadgets (the gadget HID function has four minors).
# A gadget name may carry a mode for its hidraw node: echo8:0666.

# Raw hidraw facts, with plain POSIX calls.
corvel_kernel_case(kernel_hidraw BINARY kernel_hidraw_test
  ARGS --gtest_filter=-HidrawTwins.*:HidrawNonRoot.*:HidrawRemoval.*
  GADGETS unnum8 num2x8 unnum64 stall8)
corvel_kernel_case(kernel_hidraw_removal BINARY kernel_hidraw_test
  ARGS --gtest_filter=HidrawRemoval.* GADGETS gone8)
corvel_kernel_case(kernel_hidraw_twins BINARY kernel_hidraw_test
  ARGS --gtest_filter=HidrawTwins.* GADGETS twin0100 twin0200)
corvel_kernel_case(kernel_hidraw_nonroot BINARY kernel_hidraw_test
  ARGS --gtest_filter=HidrawNonRoot.* GADGETS unnum8 USER nobody)

# The HID conformance suite; its rig makes and removes gadgets itself.
corvel_kernel_case(kernel_hid_conformance BINARY kernel_hid_conformance_test)

# The program's device road through the Windows-shaped calls.
corvel_kernel_case(kernel_hid BINARY kernel_hid_device_test
  ARGS --gtest_filter=KernelHidIdentity.*:KernelHidInput.*:KernelHidOutput.*
  GADGETS unnum8 num2x8 unnum64)
corvel_kernel_case(kernel_hid_twins BINARY kernel_hid_device_test
  ARGS --gtest_filter=KernelHidTwins.* GADGETS twin0100 twin0200)
corvel_kernel_case(kernel_hid_removal BINARY kernel_hid_device_test
  ARGS --gtest_filter=KernelHidRemoval.* GADGETS gone8)
corvel_kernel_case(kernel_hid_stall BINARY kernel_hid_device_test
  ARGS --gtest_filter=KernelHidStall.* GADGETS stall8 unnum8)
corvel_kernel_case(kernel_hid_access BINARY kernel_hid_device_test
  ARGS --gtest_filter=KernelHidAccess.* GADGETS unnum8 echo8:0666 USER nobody)

# The hotplug source on the kernel's uevents: unplug and re-plug told.
corvel_kernel_case(kernel_hotplug BINARY kernel_hotplug_test GADGETS replug8)

# The udev rules on keyboard, mouse, security key and vendor-defined gadgets
# (udevadm test, our rules alone), and --list against gadgets whose strings
# lie; the case makes its gadgets itself.
corvel_kernel_case(kernel_security BINARY kernel_security_test)

# The benchmark: figures only, it fails only when it cannot run.
# Tiny turns here; tools/kernel-bench.sh runs them at full length.
corvel_kernel_case(kernel_bench_read BINARY kernel_read_bench ARGS 0.2 9 GADGETS unnum8)
corvel_kernel_case(kernel_bench_read_slowed BINARY kernel_read_bench ARGS --slowed-guest 0.2 9
  GADGETS unnum8 SLOWED)
corvel_kernel_case(kernel_bench_read_icount BINARY kernel_read_bench ARGS 0.2 9 GADGETS unnum8
  ICOUNT)
# A command's start beside a C program on libhidapi (built when libhidapi-dev
# is there; the guest sees the host's libraries).
if(HIDAPI_FOUND)
  corvel_kernel_case(kernel_bench_cli SCRIPT ${PROJECT_SOURCE_DIR}/bench/kernel_cli_bench.sh
    ARGS $<TARGET_FILE:command_start_bench> $<TARGET_FILE:corvel> $<TARGET_FILE:hidapi_send_read>
    GADGETS echo8)
  # The same where the guest's clock follows its instruction count: CPU is
  # then instructions run, user and kernel, steady from pair to pair (the
  # wall clock there stretches with the host's load, hence the time allowed).
  corvel_kernel_case(kernel_bench_cli_icount SCRIPT ${PROJECT_SOURCE_DIR}/bench/kernel_cli_bench.sh
    ARGS $<TARGET_FILE:command_start_bench> $<TARGET_FILE:corvel> $<TARGET_FILE:hidapi_send_read>
    GADGETS echo8 ICOUNT TIMEOUT 200)
endif()

# Qt Widgets on the offscreen platform in the guest, and its start-up time.
corvel_kernel_case(kernel_qt_offscreen BINARY kernel_qt_offscreen_probe)

# The dialog's whole exchange on the offscreen platform: open by the typed
# identifiers, send, the echo as numbered lines, close, unplug; and the
# version field choosing between twins. One binary, so Qt starts once.
corvel_kernel_case(kernel_dialog BINARY kernel_dialog_test
  ARGS --gtest_filter=KernelDialog.OpenSend*:KernelDialog.OnlyTheVersion*:KernelDialog.Unplug*
  GADGETS echo8b twin0100 twin0200 replug8 TIMEOUT 90)
# Reports of 512 bytes on gadgets and 4,096 bytes on uhid devices, whole; a
# write the kernel gives up on and a short one it refuses, told; an open
# while a write is stuck.
corvel_kernel_case(kernel_dialog_long BINARY kernel_dialog_test
  ARGS --gtest_filter=KernelDialog.LongReports*:KernelDialog.AWrite*:KernelDialog.AShort*:KernelDialog.OpeningWhile*
  GADGETS unnum512 num512 stall8 unnum8 TIMEOUT 90)
# The report descriptor and feature report windows on a uhid device and on
# a gadget, and the field view on the gadget's reports.
corvel_kernel_case(kernel_dialog_reports BINARY kernel_dialog_test
  ARGS --gtest_filter=KernelDialog.ReportWindows* GADGETS fields3 TIMEOUT 90)
# The device picker between two gadgets identical but for their serial
# numbers, and the picker following one unplugged.
corvel_kernel_case(kernel_dialog_picker BINARY kernel_dialog_test
  ARGS --gtest_filter=KernelDialog.ThePicker*
  GADGETS twin0200 twin0200b TIMEOUT 60)
# The same twins: after the open one's removal, the other one plugged back
# meanwhile is left alone and the one that went is reopened.
corvel_kernel_case(kernel_dialog_twin_replug BINARY kernel_dialog_test
  ARGS --gtest_filter=KernelDialog.AReplugReopens*
  GADGETS twin0200 twin0200b TIMEOUT 60)

# The commands: gadgets for send, read, read --decode, descriptor and
# descriptor FILE, and the longest report a gadget carries; uhid devices
# (made by the case itself) for feature reports, input get-report, numbered,
# long, longer-than-declared and Bluetooth reports.
corvel_kernel_case(kernel_cli BINARY kernel_cli_test GADGETS echo8 num2x8 fields3 unnum1024)
# What a script does with the installed program: find the gadget with
# list --json, send and read its echo, a feature round trip and the decoded
# descriptor of a uhid device, and each failure's exit code.
corvel_kernel_case(kernel_cli_script SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/cli_script_test.sh
  ARGS $<TARGET_FILE:corvel> $<TARGET_FILE:kernel_uhid> GADGETS echo8)
# A recording of the echo gadget by corvel record, replayed through uhid by
# corvel replay and read back by corvel read; and replay without access.
corvel_kernel_case(kernel_record_replay SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/record_replay_test.sh
  ARGS $<TARGET_FILE:corvel> GADGETS echo8 TIMEOUT 60)
corvel_kernel_case(kernel_replay_nonroot SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/record_replay_test.sh
  ARGS $<TARGET_FILE:corvel> nonroot USER nobody)
