# Brassica: the demo speech through the first factory program ("CD Master 1": three-band compression, soft clip,
# look-ahead). The plug-in is stereo; the host feeds the mono demo to both inputs.
demo_run Brassica "$DEMO_INPUT" --program 0
