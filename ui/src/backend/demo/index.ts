import type { UiBackend } from '../types';
import { commands } from './commands';
import type { DemoContext } from './context';
import { EventBus } from './eventBus';
import { listenForPageDrops } from './fileDrop';
import { readDemoParams } from './params';
import { createDemoState } from './state';

// The whole interface in an ordinary browser: every command answered from memory, nothing
// touches the machine. The page address picks the scenario.
export function createDemoBackend(search: string = window.location.search): UiBackend {
  const ctx: DemoContext = { state: createDemoState(readDemoParams(search)), bus: new EventBus() };
  return {
    demo: true,
    invoke: async <T,>(command: string, args: Record<string, unknown> = {}) => {
      const handler = commands[command];
      if (!handler) throw new Error(`Command ${command} not found`);
      return (await handler(ctx, args)) as T;
    },
    listen: async (event, handler) => ctx.bus.listen(event, handler),
    onFileDrop: async (handler) => listenForPageDrops(handler),
  };
}
