# Start-up script of the demo.
loginfo "brask: the demo script is running"
exit 0
