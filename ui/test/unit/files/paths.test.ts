import { describe, expect, it } from "vitest";
import { exportName, exportStem, joinPath, pastedName, suggestedProjectPath } from "../../../src/files/paths";
import { stateReply } from "../../fixtures/records";

describe("paths", () => {
  it("joins with the folder's own separator", () => {
    expect(joinPath("/home/u", "a.kelvorin")).toBe("/home/u/a.kelvorin");
    expect(joinPath("/home/u/", "a.kelvorin")).toBe("/home/u/a.kelvorin");
    expect(joinPath("C:\\pics", "a.kelvorin")).toBe("C:\\pics\\a.kelvorin");
    expect(joinPath("C:", "a.kelvorin")).toBe("C:\\a.kelvorin");
    expect(joinPath("", "a.kelvorin")).toBe("a.kelvorin");
  });

  it("suggests the source's stem beside it, else picture", () => {
    const source = { name: "cat.photo.jpg", path: "/home/u/pics/cat.photo.jpg", w: 1, h: 1, alpha: false };
    expect(suggestedProjectPath(stateReply({ source }))).toBe("/home/u/pics/cat.photo.kelvorin");
    expect(suggestedProjectPath(stateReply({ imported: { name: "logo.kla", path: "C:\\c64\\logo.kla", read_as: "Koala" } }))).toBe(
      "C:\\c64\\logo.kelvorin",
    );
    expect(suggestedProjectPath(stateReply({ source: { ...source, path: null, name: "pasted-2026-03-01.png" } }))).toBe("pasted-2026-03-01.kelvorin");
    expect(suggestedProjectPath(stateReply())).toBe("picture.kelvorin");
  });

  it("puts .c64 into an export named like the source", () => {
    expect(exportName("cat.png", "cat.png")).toBe("cat.c64.png");
    expect(exportName("CAT.PNG", "cat.png")).toBe("CAT.c64.PNG");
    expect(exportName("cat", "cat")).toBe("cat.c64");
    expect(exportName("cat.kla", "cat.png")).toBe("cat.kla");
    expect(exportStem(stateReply({ path: "/p/logo.kelvorin" }))).toBe("logo");
    expect(exportStem(stateReply())).toBe("picture");
  });

  it("names a pasted picture by the local date", () => {
    expect(pastedName(new Date(2026, 2, 1, 10))).toBe("pasted-2026-03-01.png");
  });
});
