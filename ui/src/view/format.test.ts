import { describe, expect, it } from 'vitest';
import { enStrings } from '../i18n';
import { archLabel, formatEta, formatSize } from './format';

describe('display helpers', () => {
  it.each([
    [0, '0.0 MB'],
    [1536 * 1024, '1.5 MB'],
    [1024 * 1024 * 1024 - 1, '1024.0 MB'],
    [1024 * 1024 * 1024, '1.00 GB'],
    [2.5 * 1024 * 1024 * 1024, '2.50 GB'],
  ])('sizes %d bytes as %s', (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });

  it.each([
    [0.2, '~1s left'],
    [59.5, '~60s left'],
    [60, '~1m left'],
    [61, '~2m left'],
    [3600, '~1.0h left'],
    [5400, '~1.5h left'],
  ])('tells %d seconds as %s', (seconds, text) => {
    expect(formatEta(seconds, enStrings)).toBe(text);
  });

  it.each([
    ['aarch64', 'ARM64'],
    ['x86_64', 'x64'],
    ['', 'x64 / ARM64'],
  ])('names the architecture %s as %s', (arch, label) => {
    expect(archLabel(arch)).toBe(label);
  });
});
