import { describe, expect, it } from "vitest";
import { decodeRender } from "../../../src/client/picture";
import { pixelReadout, sizeReadout, widestReadout } from "../../../src/client/readout";
import { initReply, renderJson, renderPlanes } from "../../fixtures/records";

const init = initReply();
const koala = init.formats.find((f) => f.id === "koala");

function pic() {
  const p = decodeRender(renderJson(10, 9), renderPlanes(10, 9), 0);
  p.shown[9 * 0 + 5] = 7;
  p.layer[5] = 7;
  p.shown[8 * 10 + 9] = 12;
  return p;
}

describe("the readout", () => {
  it.each([
    [[5, 0], { at: "5, 0 ", color: 7, text: "7 yellow (edited) · cell 1,0" }],
    [[9, 8], { at: "9, 8 ", color: 12, text: "12 grey · cell 2,1" }],
    [[10, 0], null],
    [[-1, 3], null],
    [[1.5, 3], null],
  ] as const)("at %j", (point, expected) => {
    expect(pixelReadout(pic(), init, koala, point as [number, number])).toEqual(expected);
  });

  it("reserves the widest readout and shows the size without a pointer", () => {
    expect(widestReadout(pic(), init, koala)).toBe("9, 8 ■ 15 light green (edited) · cell 2,1");
    expect([sizeReadout(pic()), sizeReadout(null)]).toEqual(["10 × 9", ""]);
  });
});
