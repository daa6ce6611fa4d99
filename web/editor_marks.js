// The editor's marks: every character of the lines in view shaded as the loader will treat
// it (rows shaded by the grid row they land in, control characters, characters of more than
// one byte, cut and unfinished cells, the start cell) and, while a run is paused, its pointer
// with its direction and the breakpoints. A plugin of the editor component, which asks for the
// marks of the lines it draws only.
//
// The layout (layout.js) follows a change a frame later; until it does, the marks drawn are
// only moved with the text, so that a key never waits for the whole text to be scanned.
import { RangeSetBuilder, StateEffect } from '@codemirror/state';
import { Decoration, ViewPlugin } from '@codemirror/view';
import { lineOf, lineEnd, walkLine } from './layout.js';

// Dispatched when the layout or the paused marks changed: the marks in view are made again.
export const marksChanged = StateEffect.define();

const kAt = 64;
const decorations = new Map(); // one decoration per class list, shared by every run

function decoration(cls) {
  let made = decorations.get(cls);
  if (!made) {
    made = Decoration.mark({ class: cls.split(' ').map((c) => 'm-' + c).join(' ') });
    decorations.set(cls, made);
  }
  return made;
}

function classOf(layout, paused, offset, place) {
  if (place.kind !== 'cell') return place.kind;
  if (paused) {
    if (place.x === paused.ix && place.y === paused.iy) return `pc dir-${paused.id}`;
    if (paused.breakpoints.has(place.x * 1024 + place.y)) return 'bp';
  }
  const { start } = layout;
  if (layout.text.charCodeAt(offset) === kAt && place.x === start.x && place.y === start.y)
    return 'start';
  if (place.bytes > 1) return 'wide';
  return place.y % 2 === 0 ? 'even' : 'odd';
}

// The marks of the lines that meet `ranges` (the parts in view), as runs of one class each.
function buildMarks(layout, paused, ranges) {
  const builder = new RangeSetBuilder();
  let lastLine = -1;
  for (const { from, to } of ranges) {
    const first = Math.max(lineOf(layout, from), lastLine + 1);
    const last = lineOf(layout, to);
    for (let line = first; line <= last; ++line) {
      let runFrom = -1;
      let runTo = -1;
      let runClass = null;
      const flush = () => {
        if (runClass !== null && runTo > runFrom) builder.add(runFrom, runTo, decoration(runClass));
        runClass = null;
      };
      walkLine(layout, line, lineEnd(layout, line), (offset, place) => {
        const cls = classOf(layout, paused, offset, place);
        const end = offset + (place.bytes === 4 ? 2 : 1);
        if (cls === runClass && offset === runTo) {
          runTo = end;
          return;
        }
        flush();
        runClass = cls;
        runFrom = offset;
        runTo = end;
      });
      flush();
    }
    lastLine = last;
  }
  return builder.finish();
}

// The plugin; `source()` gives {layout, paused}, where layout.doc is the text it was made of.
export function marksPlugin(source) {
  return ViewPlugin.fromClass(class {
    constructor(view) {
      this.decorations = Decoration.none;
      this.make(view);
    }

    make(view) {
      const { layout, paused } = source();
      if (layout && layout.doc === view.state.doc)
        this.decorations = buildMarks(layout, paused, view.visibleRanges);
    }

    update(update) {
      if (update.docChanged) this.decorations = this.decorations.map(update.changes);
      const asked = update.transactions.some((t) => t.effects.some((e) => e.is(marksChanged)));
      if (asked || update.viewportChanged) this.make(update.view);
    }
  }, { decorations: (plugin) => plugin.decorations });
}
