# The test harness's start-up script: does nothing, so the test file named on
# the command line runs next with every engine command registered.
