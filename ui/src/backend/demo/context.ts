import type { EventBus } from './eventBus';
import type { DemoState } from './state';

export interface DemoContext {
  state: DemoState;
  bus: EventBus;
}

export type Args = Record<string, unknown>;
export type Handler = (ctx: DemoContext, args: Args) => unknown;
