# The demo's music and its clock; written by tools/content/build_content.py.
set demo_song music/echoes.xm
set demo_short_song music/short.xm
set demo_bpm 125
set demo_rows_per_beat 8
# length in seconds, for reference: 165.12
