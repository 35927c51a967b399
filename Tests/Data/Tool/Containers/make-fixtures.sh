#!/usr/bin/env bash
# Makes the small image files that Tests/Tool/ContainerMatrixTest.cpp converts into every
# container: each written by another program (Pillow, ImageMagick, OpenImageIO's oiiotool), from
# data generated here, one per pixel layout the tool reads. Run from anywhere; needs python3-pil,
# python3-numpy, imagemagick and openimageio-tools. The files are committed; this records how.
set -euo pipefail
cd "$(dirname "$0")"

/usr/bin/python3 - <<'PY'
import numpy as np
from PIL import Image
W, H = 5, 3
Pixels = [((37 * i) % 256, (91 * i + 13) % 256, (53 * i + 200) % 256, 255 if i % 4 else 100) for i in range(W * H)]
Rgba = Image.new("RGBA", (W, H))
Rgba.putdata(Pixels)
Rgba.save("rgba8.png")
Rgba.save("rgba8-rle.tga", rle=True)
Rgba.convert("RGB").save("rgb8.bmp")
Rgba.convert("RGB").save("rgb8.jpg", quality=95)
Grey = Image.new("L", (W, H))
Grey.putdata([(29 * i) % 256 for i in range(W * H)])
Grey.save("grey8.png")
Grey16 = np.array([[(i * 4099 + j * 77) % 65536 for j in range(W)] for i in range(H)], dtype=np.uint16)
Image.fromarray(Grey16, "I;16").save("grey16.png")
PY

# 16-bit RGBA without colour chunks (ImageMagick would otherwise label it sRGB and gamma 1/2.2).
/usr/bin/convert rgba8.png -depth 16 -evaluate add 3 \
  -define png:exclude-chunks=gAMA,cHRM,sRGB,bKGD,date,tIME PNG64:rgba16.png
# HDR data: the colours in linear light, eight times as bright (values up to 8).
oiiotool rgba8.png -d float --mulc 8 -o float.exr
oiiotool rgba8.png -d half --mulc 8 -o half.exr
oiiotool float.exr --ch R -o r-float.exr
oiiotool half.exr --ch R -o r-half.exr
oiiotool float.exr --ch R,G,B -o rgbe.hdr

# ImageMagick's own colour chunks on an 8-bit PNG: gAMA 45455 and sRGB's cHRM, no sRGB chunk (what
# the PNG standard asks sRGB writers to add for older readers). Every code once in red:
# red x + 16 y, green 255 - red, blue 7 red mod 256, alpha 255 (Tests/Tool/PeerTaggedInputTest.cpp).
/usr/bin/python3 - <<'PY'
from PIL import Image
Ramp = Image.new("RGBA", (16, 16))
Ramp.putdata([(i, 255 - i, (7 * i) % 256, 255) for i in range(256)])
Ramp.save("tmp-ramp.png")
PY
/usr/bin/convert tmp-ramp.png PNG32:im-gama45455.png
rm tmp-ramp.png

# Half-float light from 0 to 6 in hard-edged squares (Tests/Tool/RingingTest.cpp): what a
# negative-lobe filter rings on.
oiiotool --pattern checker:width=8:height=8:color1=0,0,0:color2=6,6,6 32x32 3 -d half -o checker-hdr.exr
