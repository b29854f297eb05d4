import { createDarkTheme, createLightTheme, type BrandVariants, type Theme } from '@fluentui/react-components';

// The green ramp every brand token of both themes is derived from.
export const brandRamp: BrandVariants = {
  10: '#041f18',
  20: '#062f24',
  30: '#084032',
  40: '#0a5240',
  50: '#0c654e',
  60: '#0d795e',
  70: '#0e8567',
  80: '#0f8f6e',
  90: '#1aa07e',
  100: '#2bb08e',
  110: '#46bf9f',
  120: '#65ceb1',
  130: '#87dcc4',
  140: '#aae8d6',
  150: '#cef3e8',
  160: '#ebfbf6',
};

const radii = {
  borderRadiusSmall: '6px',
  borderRadiusMedium: '7px',
  borderRadiusLarge: '10px',
  borderRadiusXLarge: '12px',
};

// Neutral lines and hover backgrounds are tinted towards the brand so cards sit on the
// green-grey page instead of the kit's blue-grey.
export const lightTheme: Theme = {
  ...createLightTheme(brandRamp),
  ...radii,
  colorNeutralStroke1: '#cfded9',
  colorNeutralStroke1Hover: '#b5cbc4',
  colorNeutralStroke1Pressed: '#9fbab1',
  colorNeutralBackground1Hover: '#f2f7f5',
  colorNeutralBackground1Pressed: '#e8f1ee',
  colorSubtleBackgroundHover: '#eaf3ef',
  colorSubtleBackgroundPressed: '#dfece7',
};

export const darkTheme: Theme = {
  ...createDarkTheme(brandRamp),
  ...radii,
  colorNeutralStroke1: '#334440',
  colorNeutralStroke1Hover: '#435954',
  colorNeutralStroke1Pressed: '#4f6862',
  colorNeutralBackground1Hover: '#212b29',
  colorNeutralBackground1Pressed: '#273330',
  colorSubtleBackgroundHover: '#212d2a',
  colorSubtleBackgroundPressed: '#283633',
};
