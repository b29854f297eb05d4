import type { EventHandler, Unsubscribe } from '../types';

// Deliveries are synchronous: an emitted event reaches every listener before emit returns.
export class EventBus {
  private readonly handlers = new Map<string, Set<EventHandler>>();

  listen(event: string, handler: EventHandler): Unsubscribe {
    const set = this.handlers.get(event) ?? new Set<EventHandler>();
    set.add(handler);
    this.handlers.set(event, set);
    return () => set.delete(handler);
  }

  emit(event: string, payload: unknown): void {
    for (const handler of [...(this.handlers.get(event) ?? [])]) handler(payload);
  }
}
