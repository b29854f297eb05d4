import { useCallback, useState } from 'react';
import { normalizeError } from '../backend';
import { errorText } from './pairs';

export interface ActionRunner {
  error: string;
  setError: (text: string) => void;
  // Resolves to the action's value, or to null after a failure already shown as the error.
  run: <T>(action: () => Promise<T>) => Promise<{ value: T } | null>;
}

// Every action of the dialog's own pages runs alike: error cleared, busy for its duration,
// a rejection shown as message and hint.
export function useActionRunner(setBusy: (busy: boolean) => void): ActionRunner {
  const [error, setError] = useState('');
  const run = useCallback(
    async <T,>(action: () => Promise<T>) => {
      setError('');
      setBusy(true);
      try {
        return { value: await action() };
      } catch (failure) {
        setError(errorText(normalizeError(failure)));
        return null;
      } finally {
        setBusy(false);
      }
    },
    [setBusy],
  );
  return { error, setError, run };
}
