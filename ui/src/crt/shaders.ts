// The tube's four programs in the shading language ES 3.00. Every pass draws one triangle over its
// whole target; the intermediate images hold linear light, as it is or (8-bit) with a 2.2 power.

export { VERTEX } from "../canvas/area_scaler";

const HEAD = `#version 300 es
precision highp float;
precision highp int;
precision highp sampler2D;
precision highp sampler2DArray;
uniform int uEnc8;
out vec4 outColor;
vec3 dec(vec3 v) { return uEnc8 == 1 ? pow(max(v, vec3(0.0)), vec3(2.2)) : v; }
vec4 enc(vec3 v) { return vec4(uEnc8 == 1 ? pow(clamp(v, 0.0, 1.0), vec3(1.0 / 2.2)) : v, 1.0); }
`;

/** The signal at 16 times the subcarrier (the odd samples interpolated), clipped, as the tube's light. */
export const LIGHT = `${HEAD}
uniform sampler2DArray uSig;
uniform int uLayer;
uniform int uSamples;
uniform float uTap[4];
uniform float uGammaExp;
vec3 sampleAt(int k, int r) { return texelFetch(uSig, ivec3(clamp(k, 0, uSamples - 1), r, uLayer), 0).rgb; }
void main() {
  int j = int(gl_FragCoord.x);
  int r = int(gl_FragCoord.y);
  int k = j / 2;
  vec3 v;
  if ((j & 1) == 0) {
    v = sampleAt(k, r);
  } else {
    v = vec3(0.0);
    for (int i = 0; i < 4; i++) v += uTap[i] * (sampleAt(k - i, r) + sampleAt(k + 1 + i, r));
  }
  v = clamp(v, 0.0, 1.0);
  vec3 lin = mix(v / 12.92, pow((v + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), v));
  outColor = enc(pow(lin, vec3(uGammaExp)));
}`;

/** A Gaussian along one direction, the edges repeated. */
export const BLUR = `${HEAD}
uniform sampler2D uSrc;
uniform ivec2 uDir;
uniform float uSigma;
uniform int uRadius;
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  ivec2 last = textureSize(uSrc, 0) - 1;
  vec3 acc = vec3(0.0);
  float total = 0.0;
  for (int i = -uRadius; i <= uRadius; i++) {
    float w = exp(-0.5 * float(i * i) / (uSigma * uSigma));
    acc += w * dec(texelFetch(uSrc, clamp(p + i * uDir, ivec2(0), last), 0).rgb);
    total += w;
  }
  outColor = enc(acc / total);
}`;

/** One texel a hires pixel: the mean of its fine samples. */
export const DOWN = `${HEAD}
uniform sampler2D uSrc;
uniform int uSub;
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  int last = textureSize(uSrc, 0).x - 1;
  vec3 acc = vec3(0.0);
  for (int i = 0; i < uSub; i++) acc += dec(texelFetch(uSrc, ivec2(min(p.x * uSub + i, last), p.y), 0).rgb);
  outColor = enc(acc / float(uSub));
}`;

/** The canvas: each pixel's footprint on the screen lit by the beams, through the mask, with the glow. */
export const TUBE = `${HEAD}
uniform sampler2D uLight0;
uniform sampler2D uLight1;
uniform sampler2D uGlow0;
uniform sampler2D uGlow1;
uniform int uFrames;
uniform float uBlend;
uniform vec4 uView;
uniform vec2 uCanvas;
uniform float uSpp;
uniform float uOff;
uniform float uFineW;
uniform float uLines;
uniform float uScreenW;
uniform float uAspect;
uniform float uBeam;
uniform float uReach;
uniform float uGain;
uniform int uMask;
uniform float uMaskStrength;
uniform float uPitch;
uniform float uGlowAmt;
uniform float uTrans;

// Abramowitz and Stegun 7.1.26.
float erfA(float x) {
  float s = sign(x);
  x = abs(x);
  float t = 1.0 / (1.0 + 0.3275911 * x);
  float y = 1.0 - (((((1.061405429 * t - 1.453152027) * t) + 1.421413741) * t - 0.284496736) * t + 0.254829592) * t * exp(-x * x);
  return s * y;
}

// The exact share of [a, b) where frac(t / period + phase) lies in [lo, hi).
float cover(float a, float b, float period, float lo, float hi, float phase) {
  float va = a / period + phase;
  float vb = b / period + phase;
  float fa = floor(va);
  float ra = clamp(va - fa - lo, 0.0, hi - lo);
  float rb = (floor(vb) - fa) * (hi - lo) + clamp(vb - floor(vb) - lo, 0.0, hi - lo);
  return period * (rb - ra) / (b - a);
}

vec3 maskAt(float xa, float xb, float ya, float yb) {
  float P = uPitch;
  vec3 m = vec3(0.0);
  if (uMask == 1) {
    for (int c = 0; c < 3; c++) m[c] = cover(xa, xb, P, float(c) / 3.0, float(c + 1) / 3.0, 0.0);
  } else if (uMask == 2) {
    for (int r = 0; r < 2; r++) {
      float yc = cover(ya, yb, 1.5 * P, 0.18, 1.0, float(r) * 0.5);
      for (int c = 0; c < 3; c++)
        m[c] += yc * cover(xa, xb, 2.0 * P, (float(r) + float(c) / 3.0) / 2.0, (float(r) + float(c + 1) / 3.0) / 2.0, 0.0);
    }
  } else {
    for (int r = 0; r < 2; r++) {
      float yc = cover(ya, yb, 1.74 * P, float(r) * 0.5, float(r) * 0.5 + 0.4, 0.0);
      for (int c = 0; c < 3; c++) m[c] += yc * cover(xa, xb, P, float(c) / 3.0, float(c + 1) / 3.0, float(r) * 0.5);
    }
  }
  return m;
}

vec3 lineLight(sampler2D img, int k, float xa, float xb) {
  int n = clamp(int(ceil((xb - xa) * uSpp)), 1, 16);
  float v = (float(k) + 0.5) / uLines;
  vec3 acc = vec3(0.0);
  for (int t = 0; t < 16; t++) {
    if (t >= n) break;
    float x = xa + (float(t) + 0.5) / float(n) * (xb - xa);
    float u = (2.0 * (x * uSpp - uOff) + 0.5) / uFineW;
    acc += dec(texture(img, vec2(u, v)).rgb);
  }
  return acc / float(n);
}

vec3 beams(sampler2D img, float xa, float xb, float ya, float yb) {
  int k0 = max(int(floor(ya - uReach)), 0);
  int k1 = min(min(int(floor(yb + uReach)), int(uLines) - 1), k0 + 95);
  float dy = yb - ya;
  vec3 acc = vec3(0.0);
  for (int k = k0; k <= k1; k++) {
    vec3 L = lineLight(img, k, xa, xb);
    float sigma = uBeam * (0.30 + 0.47 * sqrt(clamp(max(L.r, max(L.g, L.b)), 0.0, 1.0)));
    float c = float(k) + 0.5;
    float w;
    if (dy < 0.02 * sigma) {
      float d = (ya + yb) * 0.5 - c;
      w = exp(-0.5 * d * d / (sigma * sigma)) / (sigma * 2.50662827);
    } else {
      float q = sigma * 1.41421356;
      w = (erfA((yb - c) / q) - erfA((ya - c) / q)) * 0.5 / dy;
    }
    acc += L * w;
  }
  return uGain * acc;
}

vec3 frameLight(sampler2D img, sampler2D glow, vec3 m, float xa, float xb, float ya, float yb) {
  vec3 light = beams(img, xa, xb, ya, yb) * m;
  if (uGlowAmt > 0.0) {
    vec2 at = vec2((xa + xb) * 0.5 / uScreenW, (ya + yb) * 0.5 / uLines);
    light = (1.0 - uGlowAmt) * light + uGlowAmt * uGain * uTrans * dec(texture(glow, at).rgb);
  }
  return light;
}

void main() {
  float i = floor(gl_FragCoord.x);
  float j = uCanvas.y - 1.0 - floor(gl_FragCoord.y);
  float xa = uView.x + i * uView.z / uCanvas.x;
  float xb = xa + uView.z / uCanvas.x;
  float ya = uView.y + j * uView.w / uCanvas.y;
  float yb = ya + uView.w / uCanvas.y;
  vec3 m = vec3(1.0);
  if (uMask != 0) m = vec3(1.0 - uMaskStrength) + uMaskStrength * maskAt(xa * uAspect, xb * uAspect, ya, yb);
  vec3 light;
  if (uFrames > 1 && uBlend >= 1.0) {
    light = frameLight(uLight1, uGlow1, m, xa, xb, ya, yb);
  } else {
    light = frameLight(uLight0, uGlow0, m, xa, xb, ya, yb);
    if (uFrames > 1 && uBlend > 0.0) light = mix(light, frameLight(uLight1, uGlow1, m, xa, xb, ya, yb), uBlend);
  }
  vec3 v = clamp(light, 0.0, 1.0);
  outColor = vec4(mix(12.92 * v, 1.055 * pow(v, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), v)), 1.0);
}`;
