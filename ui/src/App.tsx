import { useEffect, useState } from 'react';
import { Body1, Button, Card, CardHeader, Spinner, Subtitle1, Text, Title3, makeStyles, tokens } from '@fluentui/react-components';
import type { UiBackend, UiError } from './backend';
import { normalizeError } from './backend';
import iconUrl from './assets/app-icon.png';

type Lang = 'zh' | 'en';

const texts = {
  zh: { title: 'Quillon 安装助手', facts: '本机信息', loading: '正在读取…', failed: '读取失败', refresh: '重新读取', demo: '演示模式' },
  en: { title: 'Quillon Desktop Installer', facts: 'This computer', loading: 'Reading…', failed: 'Could not read', refresh: 'Read again', demo: 'Demo mode' },
} as const;

const useStyles = makeStyles({
  page: { display: 'flex', flexDirection: 'column', height: '100vh', boxSizing: 'border-box' },
  header: { display: 'flex', alignItems: 'center', gap: tokens.spacingHorizontalM, padding: tokens.spacingVerticalL },
  main: { flexGrow: 1, overflow: 'auto', padding: `0 ${tokens.spacingHorizontalL}` },
  facts: { margin: 0, fontFamily: tokens.fontFamilyMonospace, fontSize: tokens.fontSizeBase200, whiteSpace: 'pre-wrap' },
  footer: {
    display: 'flex',
    justifyContent: 'flex-end',
    gap: tokens.spacingHorizontalS,
    padding: tokens.spacingVerticalL,
    borderTop: `1px solid ${tokens.colorNeutralStroke2}`,
  },
});

export function initialLang(): Lang {
  const tag = navigator.language;
  if (!tag) return 'zh';
  return tag.toLowerCase().startsWith('zh') ? 'zh' : 'en';
}

export function App({ backend }: { backend: UiBackend }) {
  const styles = useStyles();
  const [lang, setLang] = useState<Lang>(initialLang());
  const [info, setInfo] = useState<Record<string, unknown> | null>(null);
  const [error, setError] = useState<UiError | null>(null);
  const t = texts[lang];

  const load = async () => {
    setError(null);
    try {
      const answer = await backend.invoke<Record<string, unknown>>('app_info');
      setInfo(answer);
      if (answer.effective_lang === 'en' || answer.effective_lang === 'zh') setLang(answer.effective_lang);
    } catch (failure) {
      setError(normalizeError(failure, 'STARTUP_FAILED'));
    }
  };

  useEffect(() => {
    void load();
    // Runs once per page load.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    document.title = t.title;
  }, [t.title]);

  return (
    <div className={styles.page}>
      <header className={styles.header}>
        <img src={iconUrl} width={32} height={32} alt="" />
        <Title3>{t.title}</Title3>
        {backend.demo ? <Text italic>{t.demo}</Text> : null}
      </header>
      <main className={styles.main}>
        <Card>
          <CardHeader header={<Subtitle1>{t.facts}</Subtitle1>} />
          {error ? (
            <Body1 role="alert">
              {t.failed}: [{error.code}] {error.message}
            </Body1>
          ) : info ? (
            <pre className={styles.facts} data-testid="app-info">
              {JSON.stringify(info, null, 2)}
            </pre>
          ) : (
            <Spinner size="tiny" label={t.loading} />
          )}
        </Card>
      </main>
      <footer className={`${styles.footer} footer-actions`}>
        <Button appearance="primary" className="primary-cta" onClick={() => void load()}>
          {t.refresh}
        </Button>
      </footer>
    </div>
  );
}
