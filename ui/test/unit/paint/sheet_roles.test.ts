import { describe, expect, it } from "vitest";
import { columnColor, createSheetRoleData } from "../../../src/paint/sheet_roles";
import { pickRole } from "../../../src/panels/sheet_role_keys";
import { renderJson, renderPlanes, settings, stateReply } from "../../fixtures/records";
import { makeFlow, settle } from "../client/flow_harness";

const key = (code: string, shiftKey = false) => ({ code, shiftKey, ctrlKey: false, metaKey: false, altKey: false });

async function sheetFlow(report: unknown) {
  const flow = makeFlow();
  flow.engine.on("state", () => ({ json: stateReply({ settings: settings({ format: "sprites" }) }) }));
  flow.engine.on("render", () => ({ json: renderJson(4, 2, { report: report as never }), bytes: renderPlanes(4, 2) }));
  const roles = createSheetRoleData(flow.store, flow.engine.send);
  await flow.store.boot();
  await settle();
  return { flow, roles };
}

describe("the sprite sheet's role data", () => {
  it("a render whose report has no matches sends no sheet_roles", async () => {
    const { flow, roles } = await sheetFlow({ colors: [0, 5, 6, 7], owns: [] });
    expect(flow.engine.names("sheet_roles")).toEqual([]);
    // The report's colours serve all the same.
    expect(roles.roleColors()).toEqual([0, 5, 6, 7]);
  });

  it("of two quick renders, the answer for the older picture is dropped", async () => {
    const { flow, roles } = await sheetFlow({ owns: [], matches: [null] });
    let answers = 0;
    flow.engine.on("sheet_roles", () => {
      answers++;
      return { json: { colors: [0, answers, 2, 3], owns: [answers], luts: [Array.from({ length: 16 }, () => answers)] } };
    });
    const release = flow.engine.hold("sheet_roles");
    flow.store.render();
    await settle();
    const older = flow.store.get().pic;
    flow.store.render();
    await settle();
    expect(flow.store.get().pic).not.toBe(older);
    release();
    await settle();
    expect(flow.engine.names("sheet_roles").length).toBeGreaterThanOrEqual(2);
    expect(roles.data()?.pic).toBe(flow.store.get().pic);
    expect(roles.roleColors()).toEqual([0, answers, 2, 3]);
  });

  it("a painted colour takes its column's table entry, else stays itself", () => {
    const luts = [Array.from({ length: 16 }, (_, c) => (c === 5 ? 9 : c)), Array.from({ length: 16 }, () => 3)];
    expect([columnColor({ luts }, 5, 0), columnColor({ luts }, 5, 11), columnColor({ luts }, 5, 12), columnColor({ luts }, 5, 500)]).toEqual([9, 9, 3, 3]);
    expect(columnColor({ luts: [] }, 5, 0)).toBe(5);
    expect(columnColor({ luts: [[1, 2]] }, 7, 0)).toBe(7);
    expect(columnColor(null, 0x15, 0)).toBe(0x15);
  });
});

describe("the role keys", () => {
  it("2 makes role 1 the primary, Shift+3 role 2 the secondary; without role colours the key goes on", () => {
    const picked: [string, number][] = [];
    const set = (slot: string, c: number) => void picked.push([slot, c]);
    expect(pickRole(key("Digit2"), [0, 5, 6, 7], set)).toBe("Primary: $D025");
    expect(pickRole(key("Digit3", true), [0, 5, 6, 7], set)).toBe("Secondary: Own (each column its own)");
    expect(picked).toEqual([["primary", 5], ["secondary", 6]]);
    expect(pickRole(key("Digit1"), null, set)).toBe(null);
    expect(pickRole(key("Digit5"), [0, 5, 6, 7], set)).toBe(null);
    expect(pickRole({ ...key("Digit1"), ctrlKey: true }, [0, 5, 6, 7], set)).toBe(null);
    expect(picked.length).toBe(2);
  });
});
