// The MML editor: CodeMirror with the desktop editor's colouring (the core's tokenizer), the marks
// of the check as you type and the highlight that follows the music.
import { EditorState, RangeSetBuilder, StateEffect, StateField, type Extension, type Range } from '@codemirror/state';
import {
  Decoration,
  EditorView,
  ViewPlugin,
  highlightActiveLine,
  highlightActiveLineGutter,
  keymap,
  lineNumbers,
  type DecorationSet,
  type ViewUpdate,
} from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { highlightSelectionMatches, search, searchKeymap } from '@codemirror/search';
import type { CheckMark, Core } from './core';

// Token kinds in the order of the core's TTokenKind.
const kindClasses = ['ank', 'comment', 'dbcs', 'int', 'str', 'symbol', 'macro', 'chord', 'brace'].map((kind) =>
  Decoration.mark({ class: `mml-${kind}` }),
);

/// Colours the visible lines. A brace comment may span lines, so the state at each line's start is
/// kept for the lines read so far and read again from the first line an edit touched.
function colouring(core: Core): Extension {
  return ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      braceAtLine: boolean[] = [false]; // per line number - 1, valid up to its length
      constructor(view: EditorView) {
        this.decorations = this.build(view);
      }
      update(update: ViewUpdate) {
        if (update.docChanged) {
          let first = update.state.doc.lines;
          update.changes.iterChangedRanges((fromA) => {
            first = Math.min(first, update.startState.doc.lineAt(fromA).number);
          });
          this.braceAtLine.length = Math.min(this.braceAtLine.length, first);
        }
        if (update.docChanged || update.viewportChanged) this.decorations = this.build(update.view);
      }
      build(view: EditorView): DecorationSet {
        const doc = view.state.doc;
        const builder = new RangeSetBuilder<Decoration>();
        for (const { from, to } of view.visibleRanges) {
          const last = doc.lineAt(to).number;
          // Read from the last line whose start state is known up to this range.
          for (let n = this.braceAtLine.length; n < doc.lineAt(from).number; n++) {
            this.braceAtLine[n] = core.tokenize(doc.line(n).text, this.braceAtLine[n - 1]).inBrace;
          }
          for (let n = doc.lineAt(from).number; n <= last; n++) {
            const line = doc.line(n);
            const { tokens, inBrace } = core.tokenize(line.text, this.braceAtLine[n - 1]);
            if (this.braceAtLine.length === n) this.braceAtLine.push(inBrace);
            for (let i = 0; i + 2 < tokens.length; i += 3) {
              const start = line.from + tokens[i];
              builder.add(start, start + tokens[i + 1], kindClasses[tokens[i + 2]]);
            }
          }
        }
        return builder.finish();
      }
    },
    { decorations: (plugin) => plugin.decorations },
  );
}

export interface Marks {
  error: CheckMark | null;
  warnings: CheckMark[];
}

export const setMarks = StateEffect.define<Marks>();
export const setFollow = StateEffect.define<{ from: number; to: number } | null>();

function clampRange(doc: EditorState['doc'], from: number, to: number): [number, number] {
  const start = Math.min(Math.max(0, from), doc.length);
  return [start, Math.min(Math.max(start, to), doc.length)];
}

/// The check's marks: the error underlined with its message, warnings marked. An edit moves them
/// with the text until the next check replaces them.
const marksField = StateField.define<DecorationSet>({
  create: () => Decoration.none,
  update(marks, transaction) {
    marks = marks.map(transaction.changes);
    for (const effect of transaction.effects) {
      if (!effect.is(setMarks)) continue;
      const ranges: Range<Decoration>[] = [];
      const doc = transaction.state.doc;
      for (const warning of effect.value.warnings) {
        const [from, to] = clampRange(doc, warning.from, warning.to);
        if (to > from) ranges.push(Decoration.mark({ class: 'mml-warning', attributes: { title: warning.message } }).range(from, to));
      }
      const error = effect.value.error;
      if (error) {
        const [from, to] = clampRange(doc, error.from, error.to);
        if (to > from) ranges.push(Decoration.mark({ class: 'mml-error', attributes: { title: error.message } }).range(from, to));
      }
      marks = Decoration.set(ranges, true);
    }
    return marks;
  },
  provide: (field) => EditorView.decorations.from(field),
});

const followMark = Decoration.mark({ class: 'mml-follow' });
const followField = StateField.define<DecorationSet>({
  create: () => Decoration.none,
  update(mark, transaction) {
    mark = mark.map(transaction.changes);
    for (const effect of transaction.effects) {
      if (!effect.is(setFollow)) continue;
      const range = effect.value;
      if (!range) {
        mark = Decoration.none;
        continue;
      }
      const [from, to] = clampRange(transaction.state.doc, range.from, range.to);
      mark = to > from ? Decoration.set([followMark.range(from, to)]) : Decoration.none;
    }
    return mark;
  },
  provide: (field) => EditorView.decorations.from(field),
});

export function createEditor(parent: HTMLElement, core: Core, onChange: () => void, extraKeys: Extension): EditorView {
  return new EditorView({
    parent,
    state: EditorState.create({
      doc: '',
      extensions: [
        lineNumbers(),
        highlightActiveLineGutter(),
        highlightActiveLine(),
        history(),
        search({ top: true }),
        highlightSelectionMatches(),
        extraKeys,
        keymap.of([...defaultKeymap, ...historyKeymap, ...searchKeymap, indentWithTab]),
        colouring(core),
        marksField,
        followField,
        EditorView.updateListener.of((update) => {
          if (update.docChanged) onChange();
        }),
      ],
    }),
  });
}

export function setText(view: EditorView, text: string): void {
  view.dispatch({
    changes: { from: 0, to: view.state.doc.length, insert: text },
    selection: { anchor: 0 },
    effects: [setMarks.of({ error: null, warnings: [] }), setFollow.of(null)],
  });
}
