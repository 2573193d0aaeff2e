"""Picture helpers: recognising PNG and JPEG data with their size, PNGs written by hand, and
the ffmpeg calls that make thumbnails and read a video's frame size."""
import json
import shutil
import struct
import subprocess
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def picture_size(data):
    """(kind, width, height) of PNG or JPEG data, or None for anything else."""
    if data.startswith(PNG_SIGNATURE) and len(data) >= 24 and data[12:16] == b"IHDR":
        width, height = struct.unpack(">II", data[16:24])
        return "png", width, height
    if data.startswith(b"\xff\xd8"):
        i = 2
        while i + 9 < len(data):
            if data[i] != 0xFF:
                i += 1
                continue
            marker = data[i + 1]
            if marker in (0xD8, 0x01) or 0xD0 <= marker <= 0xD7 or marker == 0xFF:
                i += 1 if marker == 0xFF else 2
                continue
            length = struct.unpack(">H", data[i + 2:i + 4])[0]
            if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
                height, width = struct.unpack(">HH", data[i + 5:i + 9])
                return "jpeg", width, height
            i += 2 + length
    return None


def _chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body
            + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def make_png(width, height, pixel):
    """An RGB PNG whose pixel (x, y) is the (r, g, b) that pixel(x, y) gives."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows += bytes(pixel(x, y))
    return (PNG_SIGNATURE
            + _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + _chunk(b"IDAT", zlib.compress(bytes(rows), 6))
            + _chunk(b"IEND", b""))


def ffmpeg_available():
    return shutil.which("ffmpeg") is not None


def run_ffmpeg(args, timeout=60):
    """Runs ffmpeg with a fixed argument list; True when it succeeded."""
    if not ffmpeg_available():
        return False
    try:
        done = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y"] + args,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=timeout)
    except (OSError, subprocess.TimeoutExpired):
        return False
    return done.returncode == 0


def make_thumbnail(source, target, width=320):
    """Writes a JPEG at most `width` pixels wide; False when ffmpeg could not."""
    return run_ffmpeg(["-i", str(source), "-frames:v", "1",
                       "-vf", "scale='min(%d,iw)':-2" % width, "-q:v", "4", str(target)])


def video_size(path):
    """(width, height) of a video's first stream as it plays, (0, 0) when it cannot be read.

    A phone's movie keeps its pixels as the sensor took them and a display matrix that turns
    them: a quarter turn plays with the sides swapped."""
    if shutil.which("ffprobe") is None:
        return 0, 0
    try:
        done = subprocess.run(
            ["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
             "stream=width,height:stream_side_data=rotation:stream_tags=rotate", "-of", "json",
             str(path)],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
        stream = json.loads(done.stdout or b"{}").get("streams", [{}])[0]
        width, height = int(stream.get("width", 0)), int(stream.get("height", 0))
        turns = [side.get("rotation") for side in stream.get("side_data_list", [])
                 if "rotation" in side]
        rotation = float(turns[0] if turns else stream.get("tags", {}).get("rotate", 0))
        if round(rotation) % 180 == 90:
            width, height = height, width
        return width, height
    except (OSError, subprocess.TimeoutExpired, ValueError, IndexError, TypeError):
        return 0, 0
    try:
        done = subprocess.run(
            ["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
             "stream=width,height", "-of", "json", str(path)],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
        stream = json.loads(done.stdout or b"{}").get("streams", [{}])[0]
        return int(stream.get("width", 0)), int(stream.get("height", 0))
    except (OSError, subprocess.TimeoutExpired, ValueError, IndexError):
        return 0, 0
