// The texts a user may want to copy keep their context menu; so do the page's own fields.
export const copyableSelector = 'input, textarea, .selectable, .error-card, .file-directory p, .check-copy p, .local-pkg-banner p';

export function allowsContextMenu(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest(copyableSelector) !== null;
}
