import { describe, expect, it } from "vitest";
import {
  documentNumberMatches,
  documentNumberSequence,
  documentNumberSuffix,
  flowSuffixNorm,
  normalizeDocumentNumber,
  splitDeliveryNoteNumber,
} from "./documentNumbers";

describe("documentNumberSequence", () => {
  it.each<[string | null | undefined, number]>([
    ["FC-00042", 42],
    ["  DEV-00012  ", 12],
    ["BL-00012-02", 12], // older shipment rank
    ["FA-00042-01", 42], // credit note carries its invoice's integer
    ["BL-00012-123", 123], // three digits: not a rank
    ["FC-12A", 12],
    ["FC- +0042", 42],
    ["FC-100000", 100000],
    ["FC-99999999", 99999999],
    ["FC-100000000", 0],
    ["FC-ABC", 0],
    ["FC-", 0],
    ["00042", 0],
    ["", 0],
    [null, 0],
    [undefined, 0],
  ])("%s carries %s", (text, expected) => {
    expect(documentNumberSequence(text)).toBe(expected);
  });
});

describe("suffix and normalised key", () => {
  it.each<[string | null | undefined, string, string]>([
    ["FC-00042", "00042", "42"],
    ["fc-00042", "00042", "42"],
    ["BL-00012-02", "00012-02", "1202"],
    ["FC-ABC", "ABC", "ABC"],
    ["fc - 000", " 000", "0"],
    ["fc - a b", " A B", "AB"],
    ["00042", "00042", "42"],
    ["FC-0000", "0000", "0"],
    ["FC-7", "7", "7"],
    ["FC-", "", ""],
    ["FC-١٢", "١٢", "١٢"], // digits other than 0-9 are no digits of the key
    ["FC-00١4", "00١4", "4"],
    ["", "", ""],
    [null, "", ""],
  ])("%s → suffix %j, key %j", (text, suffix, key) => {
    expect(documentNumberSuffix(text)).toBe(suffix);
    expect(normalizeDocumentNumber(text)).toBe(key);
  });
});

describe("documentNumberMatches", () => {
  it.each<[string | null, string, boolean]>([
    ["BC-00042", "bc-00042", true],
    ["BC-00042", "0004", true], // contained
    ["BC-00042", "42", true], // same key
    ["BC-00042", "XX-042", true], // same key, other prefix
    ["BC-00042", "00042", true],
    ["BC-00042", "", true],
    ["BC-00042", "43", false],
    ["BC-00042", "BC-00043", false],
    ["", "", false],
    ["   ", "42", false],
    [null, "42", false],
  ])("%s against %j is %s", (text, query, expected) => {
    expect(documentNumberMatches(text, query)).toBe(expected);
  });
});

describe("delivery-note numbers and flow keys", () => {
  it.each<[string, string, number, string]>([
    ["BL-00012-02", "BL-00012", 2, "12"],
    [" BL-00012 ", "BL-00012", 1, "12"],
    ["BL-00012-123", "BL-00012-123", 1, "12123"],
    ["FC-00042", "FC-00042", 1, "42"],
    ["fc-00042-03", "fc-00042", 3, "42"],
    ["DEV-00012-02", "DEV-00012", 2, "1202"], // only BL and FC drop the rank in the flow key
  ])("%s", (text, base, shipment, flow) => {
    expect(splitDeliveryNoteNumber(text)).toEqual({ blBaseNumber: base, shipmentSequence: shipment });
    expect(flowSuffixNorm(text)).toBe(flow);
  });
});
