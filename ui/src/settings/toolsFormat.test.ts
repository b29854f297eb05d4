import { describe, expect, it } from 'vitest';
import { cachedPackagePath, historyLabel, localTime, machineArch, megabytes } from './toolsFormat';

describe('the maintenance panes', () => {
  it.each([
    ['C:\\Users\\demo\\Cache\\', 'Quillon-x64.msix', 'C:\\Users\\demo\\Cache\\Quillon-x64.msix'],
    ['C:\\Users\\demo\\Cache\\\\/', 'Quillon-x64.msix', 'C:\\Users\\demo\\Cache\\Quillon-x64.msix'],
    ['D:\\', 'a.msix', 'D:\\a.msix'],
    ['/home/u/cache/', 'a.msix', '/home/u/cache/a.msix'],
  ])('joins %s and %s', (folder, file, expected) => {
    expect(cachedPackagePath(folder, file)).toBe(expected);
  });

  it.each([
    [0, '0.0 MB'],
    [738 * 1048576, '738.0 MB'],
    [1572864, '1.5 MB'],
  ])('writes %d bytes as %s', (bytes, expected) => {
    expect(megabytes(bytes)).toBe(expected);
  });

  it.each([
    ['zh', 'scheduled', '计划任务'],
    ['en', 'verify', 'Verification'],
    ['en', 'gui', 'Manual install'],
    ['en', 'mystery', 'mystery'],
    ['en', 'constructor', 'constructor'],
  ])('labels %s %s', (locale, value, expected) => {
    expect(historyLabel(locale, value)).toBe(expected);
  });

  it('writes an absent or zero time as a dash', () => {
    expect(localTime('en', null)).toBe('—');
    expect(localTime('zh', 0)).toBe('—');
    expect(localTime('en', 1767225600)).toMatch(/2026|2025/);
  });

  it.each([
    ['aarch64', 'arm64'],
    ['arm64', 'arm64'],
    ['x86_64', 'x64'],
    [undefined, 'x64'],
  ])('takes %s as the machine architecture %s', (arch, expected) => {
    expect(machineArch(arch)).toBe(expected);
  });
});
