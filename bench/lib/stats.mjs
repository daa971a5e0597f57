// Median, minimum and maximum of a series, and the formatting the report uses.
export function summarize(values) {
  const sorted = values.filter((v) => typeof v === "number" && Number.isFinite(v)).sort((a, b) => a - b);
  if (sorted.length === 0) return null;
  const middle = Math.floor(sorted.length / 2);
  const median = sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  return { median, min: sorted[0], max: sorted[sorted.length - 1], n: sorted.length };
}

export const fixed = (value, digits = 0) => (value === null || value === undefined ? "n/a" : value.toFixed(digits));

export function ratio(a, b) {
  if (!a || !b || !b.median) return "n/a";
  return `${(a.median / b.median).toFixed(2)}x`;
}

export function cell(stats, digits = 0, scale = 1) {
  if (!stats) return "n/a";
  return `${fixed(stats.median / scale, digits)} (${fixed(stats.min / scale, digits)} to ${fixed(stats.max / scale, digits)})`;
}
