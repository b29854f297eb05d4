export function delay(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

export function cmdError(code: string, message: string, hint = '') {
  return { code, message, hint };
}
