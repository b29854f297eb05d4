import { Checkbox } from '@fluentui/react-components';
import type { InstallerStore } from '../store/InstallerStore';

interface UninstallProps {
  installer: InstallerStore;
  removeData: boolean;
  setRemoveData: (remove: boolean) => void;
}

export function UninstallPage({ installer, removeData, setRemoveData }: UninstallProps) {
  const t = installer.strings;
  return (
    <>
      <p>{t.settings.uninstallPageDesc}</p>
      <Checkbox label={t.settings.removeDataLabel} checked={removeData} onChange={(_event, data) => setRemoveData(data.checked === true)} />
    </>
  );
}
