import { say } from './pairs';

function kindText(zh: boolean, kind: string | undefined, taskSource: string | null | undefined): string {
  const locale = zh ? 'zh' : 'en';
  const setup = say(locale, '安装向导版', 'Setup');
  const portable = say(locale, '便携版', 'Portable');
  switch (kind) {
    case 'scheduled': {
      const origin = taskSource === 'setup' ? setup : taskSource === 'portable' ? portable : null;
      const copy = say(locale, '计划任务副本', 'Scheduled copy');
      return origin ? `${copy} · ${origin}` : copy;
    }
    case 'setup':
      return setup;
    case 'portable':
    case 'signed':
      return portable;
    default:
      return say(locale, '类型未确认', 'Unknown type');
  }
}

function signatureText(zh: boolean, status: string | undefined): string {
  const locale = zh ? 'zh' : 'en';
  if (status === 'valid') return say(locale, '签名有效', 'Valid signature');
  if (status === 'unsigned') return say(locale, '未签名', 'Unsigned');
  return say(locale, '签名未确认', 'Signature unconfirmed');
}

export function installerKindLabel(
  zh: boolean,
  kind: string | undefined,
  signatureStatus: string | undefined,
  taskSource: string | null | undefined,
): string {
  return `${kindText(zh, kind, taskSource)} · ${signatureText(zh, signatureStatus)}`;
}
