import { describe, expect, it } from 'vitest';
import { installerKindLabel } from './installerKind';

describe('installerKindLabel', () => {
  it.each([
    [true, 'setup', 'valid', null, '安装向导版 · 签名有效'],
    [false, 'setup', 'valid', null, 'Setup · Valid signature'],
    [false, 'portable', 'unsigned', null, 'Portable · Unsigned'],
    [false, 'signed', 'valid', null, 'Portable · Valid signature'],
    [false, 'scheduled', 'unknown', 'setup', 'Scheduled copy · Setup · Signature unconfirmed'],
    [true, 'scheduled', 'signed', 'portable', '计划任务副本 · 便携版 · 签名未确认'],
    [false, 'scheduled', 'valid', 'elsewhere', 'Scheduled copy · Valid signature'],
    [false, 'scheduled', 'valid', null, 'Scheduled copy · Valid signature'],
    [false, 'unknown', undefined, null, 'Unknown type · Signature unconfirmed'],
    [true, undefined, 'unsigned', null, '类型未确认 · 未签名'],
  ])('zh=%s kind=%s signature=%s source=%s', (zh, kind, signature, source, expected) => {
    expect(installerKindLabel(zh, kind, signature, source)).toBe(expected);
  });
});
