# The project's music and its clock; written by tools/content/build_template.py.
set demo_song music/song.xm
set demo_bpm 120
set demo_rows_per_beat 8
# length: 32.0 seconds, 512 rows
