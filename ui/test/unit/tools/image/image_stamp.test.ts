import { describe, expect, it } from "vitest";
import { image, NO_PICTURE_YET } from "../../../../src/tools/image/image_stamp";
import { pointerAt } from "../../../../src/tools/tool";
import { painting } from "../painting";

describe("the Image stamp tool", () => {
  it("without a picture a click says so and sends nothing; Shift+] steps a dither mix only while it paints the fill style", async () => {
    const { flow, tools, ctx } = await painting();
    image.down!(pointerAt(3, 3, 16, 16, 0), ctx);
    expect(flow.store.get().message?.text).toBe(NO_PICTURE_YET);
    expect(flow.engine.ofName("paint")).toHaveLength(0);
    tools.setFill("image", { kind: "dither", dither: "bayer4", level: 0.5 });
    expect(image.keys!("Shift+]", ctx)).toBe(false);
    tools.setOptions({ image: { ...tools.get().image, colors: "fill" } });
    expect(image.keys!("Shift+]", ctx)).toBe(true);
    expect(tools.get().fills.image!.level).toBe(9 / 16);
    expect(flow.store.get().message?.text).toBe("Dither mix: 9/16 (56%)");
  });
});
