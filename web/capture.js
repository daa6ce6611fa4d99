// Capturing what the window shows, in the browser alone: "Save PNG" of the picture at the
// window's size or enlarged by whole pixels, and "Record GIF" of the pictures shown from one
// press to the next (or for a number of seconds).
//
// A recording follows the renderer's --record rules, so the two give the same animation:
// times are rounded to hundredths on the recording's clock before they are subtracted, a
// picture shown less than 2 hundredths before the next one gives way to it (the later picture
// kept from the earlier one's start), and the last one stays until the recording ends, and at
// least as long as the one before it. After the first frame only the rectangle that changed is
// stored, its unchanged pixels transparent, and a frame that shows nothing new is not stored
// (the one before stays up longer). Each frame has its own palette: its exact colours when
// they are at most 256 (255 beside the transparent entry), a median cut otherwise. The file
// is written by omggif (pinned in tests/web's lock file, copied into the build).

const kShortestCs = 2;
const kLongestCs = 65535;
// A recording stops by itself beyond these, so a long one cannot take the tab's memory.
const kMemoryLimit = 256 * 1024 * 1024;
const kFrameLimit = 100000;

const hundredthsAt = (ms) => Math.floor((ms + 5) / 10);

function download(blob, name) {
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// The window's picture at `scale` times its size, each pixel a square of whole pixels.
export function savePng(canvas, scale, name = 'korvane.png') {
  return new Promise((resolve) => {
    let source = canvas;
    if (scale > 1) {
      source = document.createElement('canvas');
      source.width = canvas.width * scale;
      source.height = canvas.height * scale;
      const ctx = source.getContext('2d');
      ctx.imageSmoothingEnabled = false;
      ctx.drawImage(canvas, 0, 0, source.width, source.height);
    }
    source.toBlob((blob) => {
      if (blob) download(blob, name);
      resolve(blob !== null);
    }, 'image/png');
  });
}

// Median cut of `colours` (24-bit values, with their counts) into at most `n` boxes, without
// dithering: the box with the widest channel is split at its median until there are n.
// Returns the palette (each box's mean) and a map from colour to palette index.
function medianCut(counts, n) {
  let boxes = [[...counts.keys()]];
  const channel = (c, k) => (c >> (16 - 8 * k)) & 255;
  const spread = (box) => {
    let best = { range: -1, k: 0 };
    for (let k = 0; k < 3; ++k) {
      let lo = 255;
      let hi = 0;
      for (const c of box) {
        const v = channel(c, k);
        if (v < lo) lo = v;
        if (v > hi) hi = v;
      }
      if (hi - lo > best.range) best = { range: hi - lo, k };
    }
    return best;
  };
  while (boxes.length < n) {
    let widest = -1;
    let at = -1;
    let along = 0;
    boxes.forEach((box, i) => {
      if (box.length < 2) return;
      const s = spread(box);
      if (s.range > widest) {
        widest = s.range;
        at = i;
        along = s.k;
      }
    });
    if (at < 0) break;
    const box = boxes[at].sort((a, b) => channel(a, along) - channel(b, along));
    const half = box.length >> 1;
    boxes = [...boxes.slice(0, at), box.slice(0, half), box.slice(half), ...boxes.slice(at + 1)];
  }
  const palette = [];
  const index = new Map();
  boxes.forEach((box, i) => {
    let r = 0;
    let g = 0;
    let b = 0;
    let total = 0;
    for (const c of box) {
      const w = counts.get(c);
      r += channel(c, 0) * w;
      g += channel(c, 1) * w;
      b += channel(c, 2) * w;
      total += w;
      index.set(c, i);
    }
    palette.push((Math.round(r / total) << 16) | (Math.round(g / total) << 8) | Math.round(b / total));
  });
  return { palette, index };
}

// One picture as the animation will show it: the changed rectangle against `shown` (what
// the animation shows so far, 24-bit colours), its palette and pixel indices. Null when
// nothing changed. `shown` is brought up to date.
function encodeFrame(rgba, width, height, shown) {
  const first = shown.colours === null || shown.width !== width || shown.height !== height;
  if (first) {
    shown.colours = new Int32Array(width * height).fill(-1);
    shown.width = width;
    shown.height = height;
  }
  const colours = shown.colours;
  let x0 = width;
  let y0 = height;
  let x1 = -1;
  let y1 = -1;
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const i = y * width + x;
      const c = (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2];
      if (c === colours[i]) continue;
      if (x < x0) x0 = x;
      if (x > x1) x1 = x;
      if (y < y0) y0 = y;
      if (y > y1) y1 = y;
    }
  }
  if (x1 < 0) return null;
  const w = x1 - x0 + 1;
  const h = y1 - y0 + 1;
  const counts = new Map();
  let unchanged = false;
  for (let y = y0; y <= y1; ++y) {
    for (let x = x0; x <= x1; ++x) {
      const i = y * width + x;
      const c = (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2];
      if (c === colours[i]) unchanged = true;
      else counts.set(c, (counts.get(c) || 0) + 1);
    }
  }
  const room = unchanged ? 255 : 256;
  let palette;
  let index;
  if (counts.size <= room) {
    palette = [...counts.keys()];
    index = new Map(palette.map((c, i) => [c, i]));
  } else {
    ({ palette, index } = medianCut(counts, room));
  }
  const transparent = unchanged ? palette.length : null;
  if (unchanged) palette.push(0);
  let size = 2;
  while (size < palette.length) size *= 2;
  while (palette.length < size) palette.push(0);
  const pixels = new Uint8Array(w * h);
  let k = 0;
  for (let y = y0; y <= y1; ++y) {
    for (let x = x0; x <= x1; ++x, ++k) {
      const i = y * width + x;
      const c = (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2];
      if (c === colours[i]) {
        pixels[k] = transparent;
      } else {
        pixels[k] = index.get(c);
        colours[i] = palette[pixels[k]];
      }
    }
  }
  return { x: x0, y: y0, w, h, palette, transparent, pixels, delay: 0 };
}

// A recording: `picture(rgba, width, height, ms)` for every picture shown, `finish(ms)` at
// the end, which gives the GIF's bytes. `stopped` tells why it ended early, if it did.
export function startRecording() {
  const frames = [];
  const shown = { colours: null, width: 0, height: 0 };
  let pending = null; // the latest picture, waiting for the next one's time
  let bytes = 0;
  const recording = { stopped: null, frames };

  // The pending picture becomes a frame lasting `delay` hundredths, or lengthens the last.
  const settle = (delay) => {
    const frame = encodeFrame(pending.rgba, pending.width, pending.height, shown);
    if (frame === null && frames.length > 0) {
      frames[frames.length - 1].delay += delay;
    } else if (frame !== null) {
      frame.delay = delay;
      frames.push(frame);
      bytes += frame.pixels.length + 4 * frame.palette.length + 64;
    }
  };

  recording.picture = (rgba, width, height, ms) => {
    if (recording.stopped) return;
    if (pending && hundredthsAt(ms) >= hundredthsAt(pending.ms) + kShortestCs) {
      settle(hundredthsAt(ms) - hundredthsAt(pending.ms));
      pending = { rgba: new Uint8ClampedArray(rgba), width, height, ms };
    } else {
      // The first picture, or one that gives way to this later one from its start.
      pending = { rgba: new Uint8ClampedArray(rgba), width, height, ms: pending ? pending.ms : ms };
    }
    if (bytes + 4 * width * height > kMemoryLimit) recording.stopped = 'memory';
    else if (frames.length >= kFrameLimit) recording.stopped = 'frames';
  };

  recording.finish = (ms) => {
    if (pending) {
      const previous = frames.length ? frames[frames.length - 1].delay : 0;
      const own = Math.max(0, hundredthsAt(ms) - hundredthsAt(pending.ms));
      settle(Math.max(own, previous, kShortestCs));
      pending = null;
    }
    return writeGif(frames);
  };
  return recording;
}

function writeGif(frames) {
  if (frames.length === 0) return null;
  let width = 1;
  let height = 1;
  let size = 1024;
  for (const f of frames) {
    width = Math.max(width, f.x + f.w);
    height = Math.max(height, f.y + f.h);
    // The header, the palette and the LZW codes: at most 12 bits a pixel, plus block lengths.
    size += 64 + 3 * f.palette.length + Math.ceil(f.pixels.length * 1.6) + 32 * Math.ceil(f.delay / kLongestCs);
  }
  const buffer = new Uint8Array(size);
  const writer = new window.GifWriter(buffer, width, height, { loop: 0 });
  for (const f of frames) {
    // A delay longer than a frame can carry goes on repeats of the picture with nothing new.
    let rest = f.delay;
    let piece = Math.min(rest, kLongestCs);
    if (rest > kLongestCs && rest - kLongestCs < kShortestCs) piece = kLongestCs - kShortestCs;
    writer.addFrame(f.x, f.y, f.w, f.h, f.pixels,
                    { palette: f.palette, delay: piece, disposal: 1, transparent: f.transparent });
    rest -= piece;
    while (rest > 0) {
      piece = Math.min(rest, kLongestCs);
      if (rest > kLongestCs && rest - kLongestCs < kShortestCs) piece = kLongestCs - kShortestCs;
      writer.addFrame(f.x, f.y, 1, 1, new Uint8Array([f.transparent ?? 0]),
                      { palette: [0, 0], delay: piece, disposal: 1, transparent: 0 });
      rest -= piece;
    }
  }
  return buffer.subarray(0, writer.end());
}

export function saveGif(bytes, name = 'korvane.gif') {
  download(new Blob([bytes], { type: 'image/gif' }), name);
}

export function gifEncoderPresent() {
  return typeof window.GifWriter === 'function';
}
