# The end-to-end cases that sit out real time (the driver's 30-second
# windows, a slow DibalCom stand-in), each with about how many seconds it
# takes on Linux. ctest starts them first (COST, for a fresh build folder
# that has no times of its own yet); the Windows program runs each as an
# entry of its own and the rest of its cases in one more. A case named here
# that the program does not have fails the run, so the list cannot go stale
# without notice; a new waiting case not named here only runs later.
set(MORVANE_E2E_WAITS
  Parts/OnlyGoodsWithEveryLineMarked.AreTransferred/every_line_but_the_L4_lines 62
  Parts/OnlyGoodsWithEveryLineMarked.AreTransferred/the_file_keeps_its_first_two_lines 62
  ExportE2E.UnmarkedLinesAfterMarksStop 55
  Parts/OnlyGoodsWithEveryLineMarked.AreTransferred/DibalCom_ends_after_marking_all__before_S 33
  Failures/FailedExports.LeaveWholeFiles/DibalCom_ends_before_s 32
  Failures/FailedExports.LeaveWholeFiles/DibalCom_ends_before_R 31
  Launchers/ALauncher.HandsOverAndExits/at_once 8
  Launchers/ALauncher.HandsOverAndExits/while_the_driver_hands_over_the_first_commands 8
  Launchers/ALauncher.HandsOverAndExits/while_the_other_sends 8
)
