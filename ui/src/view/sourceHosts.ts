// The hosts a download comes from, shown beside the source's name; they match the build's
// default host names of the vendor CDN and the Store download service.
export const vendorCdnHost = 'pavik-cdn.ostrel.invalid';
export const storeDownloadHost = 'dl.delivery.store-cdn.invalid';

export function sourceLine(source: string | undefined): string {
  return source === 'store' ? `Microsoft Store · ${storeDownloadHost}` : `Ostrel CDN · ${vendorCdnHost}`;
}
