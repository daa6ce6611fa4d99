// The editor's marks: every character of the lines in view shaded as the loader will treat
// it (rows shaded by the grid row they land in, control characters, characters of more than
// one byte, cut and unfinished cells, the start cell) and, while a run is paused, its pointer
// with its direction and the breakpoints. Extensions of the editor component, which ask for
// the marks of the lines it shows only.
//
// The shading is a layer of boxes behind the text, not marks in it: a key that moves the
// cells of every later line (a character typed shifts them all by one) then moves boxes, and
// the lines' text is left as it was drawn. The pointer and the breakpoints, a few cells
// while paused, are marks in the text.
//
// The layout (layout.js) follows an edit within one line at once; any other change a frame
// later, and until it does, the shading drawn stays and the marks are moved with the text.
import { EditorSelection, RangeSetBuilder, StateEffect } from '@codemirror/state';
import { Decoration, RectangleMarker, ViewPlugin, layer } from '@codemirror/view';
import { lineOf, lineEnd, walkLine, plainLineRuns } from './layout.js';

// Dispatched when the layout or the paused marks changed: the marks in view are made again.
export const marksChanged = StateEffect.define();

const kLinePadding = 8; // px before a line's first character, as style.css sets it
// Lines of one column a character (a tab is one, as the style sets it), whose boxes need no
// measuring; a control character is drawn by the component, as wide as it draws it.
const kPlain = /^[\t\x20-\x7e]*$/;

const asked = (update) => update.transactions.some((t) => t.effects.some((e) => e.is(marksChanged)));

function shadeOf(layout, offset, place) {
  if (place.kind !== 'cell') return place.kind;
  if (offset === layout.startOffset) return 'start';
  if (place.bytes > 1) return 'wide';
  return place.y % 2 === 0 ? 'even' : 'odd';
}

// Calls each(line) for the lines that meet `ranges`, once each.
function eachLine(layout, ranges, each) {
  let lastLine = -1;
  for (const { from, to } of ranges) {
    const last = lineOf(layout, to);
    for (let line = Math.max(lineOf(layout, from), lastLine + 1); line <= last; ++line) each(line);
    lastLine = last;
  }
}

// Calls visit(line, from, to, cls) for each run of characters of one class in the lines that
// meet `ranges`, with `classOf(offset, place)` giving a character's class (null for none).
function eachRun(layout, ranges, classOf, visit) {
  eachLine(layout, ranges, (line) => runsOfLine(layout, line, classOf, visit));
}

function runsOfLine(layout, line, classOf, visit) {
  let runFrom = 0;
  let runTo = 0;
  let runClass = null;
  const flush = () => {
    if (runClass !== null) visit(line, runFrom, runTo, runClass);
  };
  walkLine(layout, line, lineEnd(layout, line), (offset, place) => {
    const cls = classOf(offset, place);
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

// The shading's runs: a plain line's by rows, without a look at each character.
function eachShade(layout, ranges, visit) {
  const classOf = (offset, place) => shadeOf(layout, offset, place);
  eachLine(layout, ranges, (line) => {
    const at = layout.startOffset;
    const plain = plainLineRuns(layout, line, (from, to, kind, y) => {
      const cls = kind === 'cell' ? (y % 2 === 0 ? 'even' : 'odd') : kind;
      if (kind !== 'cell' || at < from || at >= to) {
        visit(line, from, to, cls);
        return;
      }
      if (at > from) visit(line, from, at, cls);
      visit(line, at, at + 1, 'start');
      if (at + 1 < to) visit(line, at + 1, to, cls);
    });
    if (!plain) runsOfLine(layout, line, classOf, visit);
  });
}

// The shading's boxes, placed by column where a line is plain ASCII and measured otherwise.
function shadeMarkers(view, layout) {
  const markers = [];
  const scroller = view.scrollDOM.getBoundingClientRect();
  const content = view.contentDOM.getBoundingClientRect();
  const baseLeft = scroller.left - view.scrollDOM.scrollLeft;
  const baseTop = scroller.top - view.scrollDOM.scrollTop;
  const columnLeft = content.left - baseLeft + kLinePadding;
  const charWidth = view.defaultCharacterWidth;
  let plainLine = -1;
  let plain = false;
  eachShade(layout, view.visibleRanges, (line, from, to, cls) => {
    if (line !== plainLine) {
      plainLine = line;
      plain = kPlain.test(layout.text.slice(layout.lineStarts[line], lineEnd(layout, line)));
    }
    const className = `m-${cls}`;
    if (!plain) {
      markers.push(...RectangleMarker.forRange(view, className, EditorSelection.range(from, to)));
      return;
    }
    const block = view.lineBlockAt(from);
    const column = from - layout.lineStarts[line];
    markers.push(new RectangleMarker(className, columnLeft + column * charWidth,
      view.documentTop - baseTop + block.top, (to - from) * charWidth, block.height));
  });
  return markers;
}

// `source()` gives {layout, paused}, where layout.doc is the text the layout was made of, and
// `follow(update)` brings the layout along with a change where it can.
export function marksExtensions(source, follow) {
  const current = (view) => {
    const { layout } = source();
    return layout && layout.doc === view.state.doc ? layout : null;
  };
  let shown = [];
  const shade = layer({
    above: false,
    class: 'editor-shade',
    markers(view) {
      const layout = current(view);
      if (layout) shown = shadeMarkers(view, layout);
      return shown;
    },
    update: (update) => update.docChanged || update.viewportChanged || update.geometryChanged ||
      asked(update),
  });

  const pausedMarks = ViewPlugin.fromClass(class {
    constructor(view) {
      this.decorations = Decoration.none;
      this.make(view);
    }

    make(view) {
      const layout = current(view);
      const { paused } = source();
      if (!layout) return;
      const builder = new RangeSetBuilder();
      if (paused) {
        eachRun(layout, view.visibleRanges, (offset, place) => {
          if (place.kind !== 'cell') return null;
          if (place.x === paused.ix && place.y === paused.iy) return `m-pc m-dir-${paused.id}`;
          return paused.breakpoints.has(place.x * 1024 + place.y) ? 'm-bp' : null;
        }, (line, from, to, cls) => builder.add(from, to, Decoration.mark({ class: cls })));
      }
      this.decorations = builder.finish();
    }

    update(update) {
      if (update.docChanged) {
        follow(update);
        this.decorations = this.decorations.map(update.changes);
      }
      if (asked(update) || update.viewportChanged || update.docChanged) this.make(update.view);
    }
  }, { decorations: (plugin) => plugin.decorations });

  // The paused marks come first: they bring the layout along before the shading is drawn.
  return [pausedMarks, shade];
}
