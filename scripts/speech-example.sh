#!/bin/sh
# An example recogniser command for voice search on the desktop (see README, "Voice search
# on the desktop"): it reads the settings line and "hears" one title.
read settings                      # {"locale":"ru_RU","partialResults":true,...}
echo '{"type":"status","status":"listening"}'
echo '{"type":"result","alternatives":["мат"],"final":false}'
sleep 1
echo '{"type":"result","alternatives":["матрица"],"final":true}'
