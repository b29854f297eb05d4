// The sample world the demonstration back end answers from.

export const MiB = 1024 * 1024;
export const packageSize = 738 * MiB;
export const latestVersion = '26.1209.2770.0';
export const defaultInstalledVersion = '1.2025.301.0';
export const downloadStep = 56 * MiB;
export const hiccupThreshold = 168 * MiB;
export const programVersion = '1.9.1';
export const offeredProgramVersion = '1.10.0';
export const windowsText = 'Windows 11 24H2 (Build 26100)';
export const processArch = 'x86_64';
export const initialFolder = 'C:\\Users\\demo\\AppData\\Local\\org.vemnu.quillon-installer';
export const suggestedFolder = 'D:\\Quillon-Downloads';
export const pickedLocalPackage = 'D:\\OfflinePackages\\Quillon-x64.msix';
export const droppedFolder = 'D:\\Downloads\\';

// Placeholders under the reserved .invalid domain: a demonstration never reaches a real host.
export const vendorCdnHost = 'pavik-cdn.ostrel.invalid';
export const storeCatalogHost = 'displaycatalog.mp.microsoft.com';
export const repoPage = 'https://git.vemnu.invalid/vemnu/quillon-installer';
export const makerSite = 'https://quillon.invalid';

export const firstTickDelay = 190;
export const tickDelay = 170;
export const pausedEventDelay = 140;
