// The window's capture buttons: Save PNG at the chosen scale, and Record GIF, which records
// the pictures shown until it is pressed again, the chosen seconds have passed, or the run is
// replaced. Everything stays in the browser: the files are made here and downloaded.
import { savePng, startRecording, saveGif, gifEncoderPresent } from './capture.js';

const $ = (id) => document.getElementById(id);

let recording = null; // { recorder, run, started, timer }

function say(text) {
  $('capture-state').textContent = text;
}

function stopRecording() {
  if (!recording) return;
  const { recorder, run, started, timer } = recording;
  recording = null;
  clearTimeout(timer);
  run.onPicture = null;
  $('record-gif').textContent = 'Record GIF';
  const bytes = recorder.finish(performance.now() - started);
  if (!bytes) {
    say('nothing was shown');
    return;
  }
  saveGif(bytes);
  const why = recorder.stopped ? ` (stopped at the ${recorder.stopped} limit)` : '';
  say(`GIF saved: ${recorder.frames.length} frames, ${Math.round(bytes.length / 1024)} KB${why}`);
}

function startRecordingRun(run) {
  const recorder = startRecording();
  const started = performance.now();
  const canvas = run.canvas;
  // The picture showing as the recording starts is its first frame.
  const now = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
  recorder.picture(now.data, now.width, now.height, 0);
  run.onPicture = (image) => {
    recorder.picture(image.data, image.width, image.height, performance.now() - started);
    if (recorder.stopped) stopRecording();
  };
  const seconds = Number($('gif-seconds').value);
  const timer = seconds > 0 ? setTimeout(stopRecording, seconds * 1000) : 0;
  recording = { recorder, run, started, timer };
  $('record-gif').textContent = 'Stop recording';
  say('recording…');
}

// `currentRun()` gives the run the window shows, or null.
export function setupCapture(currentRun) {
  $('save-png').addEventListener('click', async () => {
    const run = currentRun();
    if (!run || !run.canvas) {
      say('nothing to save: press Run first');
      return;
    }
    const scale = Number($('png-scale').value);
    say((await savePng(run.canvas, scale)) ? `PNG saved at ${scale} ×` : 'the PNG could not be made');
  });
  if (!gifEncoderPresent()) {
    $('record-gif').disabled = true;
    $('record-gif').title = 'The GIF encoder is not part of this build of the page';
  }
  $('record-gif').addEventListener('click', () => {
    if (recording) {
      stopRecording();
      return;
    }
    const run = currentRun();
    if (!run || !run.canvas) {
      say('nothing to record: press Run first');
      return;
    }
    startRecordingRun(run);
  });
}

// A recording ends with the run it records.
export function runReplaced() {
  stopRecording();
}
