import { describe, expect, it } from 'vitest';
import { diagnoseContextLines } from './diagnoseContext';
import type { DiagnosticsReport } from './report';

const full: DiagnosticsReport = {
  installer_kind: 'portable',
  signature_status: 'unsigned',
  account: 'user',
  provisioning: 'provisioned',
  provisioned_version: '26.1209.2770.0',
  history: { last_scope: 'machine', last_failure: { stage: 'install', code: 'INSTALL_0x80073CF3' } },
};

describe('diagnoseContextLines', () => {
  it('writes every line in order when every source is present', () => {
    expect(diagnoseContextLines(false, full)).toEqual([
      'Portable · Unsigned',
      'Standard user',
      'Provisioning · v26.1209.2770.0',
      'Last deployment · Machine',
      'Last failure · install · INSTALL_0x80073CF3',
    ]);
    expect(diagnoseContextLines(true, full)).toEqual([
      '便携版 · 未签名',
      '普通权限',
      '整机预置 · v26.1209.2770.0',
      '上次部署 · 整机预置',
      '上次失败 · install · INSTALL_0x80073CF3',
    ]);
  });

  it('leaves out lines whose source is absent', () => {
    expect(diagnoseContextLines(false, {})).toEqual([]);
    expect(diagnoseContextLines(false, { account: 'cross_admin', history: { last_scope: null, last_failure: null } })).toEqual([
      'Different administrator account',
    ]);
  });

  it.each([
    ['not_checked', undefined, 'Provisioning · Not checked (requires elevation)'],
    ['absent', undefined, 'Provisioning · Absent'],
    ['provisioned', '26.1209.2770', 'Provisioning · Unconfirmed'],
    ['provisioned', 'v26.1.2.3', 'Provisioning · Unconfirmed'],
    ['provisioned', null, 'Provisioning · Unconfirmed'],
    ['odd', '1.2.3.4', 'Provisioning · Unconfirmed'],
  ])('provisioning %s with version %s', (provisioning, version, expected) => {
    expect(diagnoseContextLines(false, { provisioning, provisioned_version: version })).toEqual([expected]);
  });

  it.each([
    ['user', 'Last deployment · Current user'],
    ['machine', 'Last deployment · Machine'],
    ['anything', 'Last deployment · Current user'],
  ])('last scope %s', (scope, expected) => {
    expect(diagnoseContextLines(false, { history: { last_scope: scope } })).toEqual([expected]);
  });

  it.each([
    ['cli', 'BAD_ARGS', true],
    ['scheduled', 'x'.repeat(48), true],
    ['gui', 'A'.repeat(49), false],
    ['install', 'Bad_Code', false],
    ['install', 'BAD CODE', false],
    ['install', '', false],
    ['shell', 'BUSY', false],
    ['', 'BUSY', false],
  ])('last failure at %s with code %s shows: %s', (stage, code, shown) => {
    const lines = diagnoseContextLines(false, { history: { last_failure: { stage, code } } });
    expect(lines).toEqual(shown ? [`Last failure · ${stage} · ${code}`] : []);
  });

  it.each([
    ['user', 'Standard user'],
    ['admin', 'Administrator'],
    ['cross_admin', 'Different administrator account'],
  ])('account %s', (account, expected) => {
    expect(diagnoseContextLines(false, { account })).toEqual([expected]);
  });
});
