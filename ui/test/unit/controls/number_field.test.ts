import { describe, expect, it } from "vitest";
import { createNumberEdit, type NumberFieldProps } from "../../../src/controls/number_field";
import { readNumber, writeNumber } from "../../../src/controls/number_text";

function field(over: Partial<NumberFieldProps> = {}) {
  const sent: [number, boolean, boolean][] = [];
  const props: NumberFieldProps = { value: 5, onChange: (v, m, s) => sent.push([v, m, s]), ...over };
  const edit = createNumberEdit(() => props);
  return { edit, sent, props };
}

describe("number text", () => {
  it.each([
    ["12", 12],
    [" -1.5 ", -1.5],
    ["", null],
    ["  ", null],
    ["abc", null],
    ["Infinity", null],
    ["1e3", 1000],
  ])("reads %j as %j", (text, n) => expect(readNumber(text)).toBe(n));

  it.each([
    [1.5, 0, "2"],
    [1.25, 2, "1.25"],
    [1.2, 3, "1.2"],
    [2, 2, "2"],
    [-0.0001, 2, "0"],
  ])("writes %d with %d digits as %j", (n, digits, text) => expect(writeNumber(n, digits)).toBe(text));
});

describe("a live number field", () => {
  it("typing 12 sends 1 and then 12 merged; Escape sends the start merged and settled, and shows it", () => {
    const { edit, sent } = field();
    edit.focus();
    edit.type("1");
    edit.type("12");
    expect(sent).toEqual([
      [1, false, false],
      [12, true, false],
    ]);
    edit.escape();
    expect(sent[2]).toEqual([5, true, true]);
    expect(edit.text()).toBe("5");
  });

  it("typing abc sends nothing, and Enter or leaving shows the value again", () => {
    for (const leave of ["enter", "blur"] as const) {
      const { edit, sent } = field();
      edit.focus();
      edit.type("abc");
      edit[leave]();
      expect(sent).toEqual([]);
      expect(edit.text()).toBe("5");
    }
  });

  it("Shift+Arrow up adds ten steps, the next arrow merges", () => {
    const { edit, sent } = field();
    edit.focus();
    edit.arrow(true, true);
    edit.arrow(false, false);
    expect(sent).toEqual([
      [15, false, false],
      [14, true, false],
    ]);
    expect(edit.text()).toBe("14");
  });

  it("Escape after nothing was sent sends nothing; the same number twice is sent once", () => {
    const { edit, sent } = field();
    edit.focus();
    edit.type("7");
    edit.type("7.");
    expect(sent).toEqual([[7, false, false]]);
    edit.enter();
    edit.escape();
    expect(sent).toHaveLength(1);
  });

  it("fix turns the value sent into an allowed one and remembers it", () => {
    const { edit, sent } = field({ fix: (n) => Math.round(n / 2) * 2 });
    edit.focus();
    edit.type("3");
    edit.type("4");
    expect(sent).toEqual([[4, false, false]]);
  });
});

describe("a number field on Enter", () => {
  it("sends nothing while typing, the number on Enter, and nothing when unchanged", () => {
    const { edit, sent } = field({ live: false });
    edit.focus();
    edit.type("8");
    expect(sent).toEqual([]);
    edit.enter();
    expect(sent).toEqual([[8, false, false]]);
    edit.focus();
    edit.blur();
    expect(sent).toHaveLength(1);
  });

  it("arrows step from the typed number when it differs from the start, else from what was sent", () => {
    const { edit, sent, props } = field({ live: false });
    edit.focus();
    edit.type("20");
    edit.arrow(true, false);
    edit.arrow(true, false);
    expect(sent.map((s) => s[0])).toEqual([21, 22]);
    expect(props.value).toBe(5);
  });

  it("Escape drops the draft; Ctrl+Z holds the field's own edit only while a changed number is typed", () => {
    const { edit, sent } = field({ live: false });
    edit.focus();
    edit.type("9");
    expect(edit.holdsOwnEdit()).toBe(true);
    edit.escape();
    expect([edit.text(), edit.holdsOwnEdit(), sent]).toEqual(["5", false, []]);
  });
});
