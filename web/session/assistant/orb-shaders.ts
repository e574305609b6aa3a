// The orb's shaders: a disc of soft petals in polar space and two noisy rings, coloured through
// a four-stop ramp that the dark theme inverts.
export const ORB_VERTEX_SHADER = /* glsl */ `
varying vec2 vUv;
void main() {
  vUv = uv;
  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}
`;

export const ORB_FRAGMENT_SHADER = /* glsl */ `
uniform float uTime;
uniform float uAnimation;
uniform float uInverted;
uniform float uOffsets[7];
uniform vec3 uColor1;
uniform vec3 uColor2;
uniform float uInputVolume;
uniform float uOutputVolume;
uniform float uOpacity;
uniform sampler2D uPerlinTexture;
varying vec2 vUv;

const float PI = 3.14159265358979;

vec2 gradientAt(vec2 p) {
  vec2 q = vec2(dot(p, vec2(127.1, 311.7)), dot(p, vec2(269.5, 183.3)));
  return fract(sin(q) * 43758.5453) * 2.0 - 1.0;
}

// Gradient noise in 0..1.
float noise2(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  float a = dot(gradientAt(i), f);
  float b = dot(gradientAt(i + vec2(1.0, 0.0)), f - vec2(1.0, 0.0));
  float c = dot(gradientAt(i + vec2(0.0, 1.0)), f - vec2(0.0, 1.0));
  float d = dot(gradientAt(i + vec2(1.0, 1.0)), f - vec2(1.0, 1.0));
  return mix(mix(a, b, u.x), mix(c, d, u.x), u.y) * 0.5 + 0.5;
}

// A lookup along the angle, mixed over the two seams so that the circle has none.
float angularRed(float radial, float u1, float u2, float m) {
  float a = texture2D(uPerlinTexture, vec2(radial, u1 / 2.0)).r;
  float b = texture2D(uPerlinTexture, vec2(radial, u2 / 2.0)).r;
  return mix(a, b, m);
}

float angularNoise(float u1, float u2, float m, float scale, float time) {
  return mix(noise2(vec2(u1 * scale, time)), noise2(vec2(u2 * scale, time)), m);
}

vec3 ramp(float x) {
  vec3 lavender = vec3(0.949, 0.929, 0.965);
  if (x < 0.33) return mix(lavender, uColor1, x / 0.33);
  if (x < 0.66) return mix(uColor1, uColor2, (x - 0.33) / 0.33);
  return mix(uColor2, vec3(1.0), (x - 0.66) / 0.34);
}

void main() {
  vec2 uv = vUv * 2.0 - 1.0;
  float r = length(uv);
  float theta = atan(uv.y, uv.x);
  if (theta < 0.0) theta += 2.0 * PI;
  float u1 = theta / (2.0 * PI);
  float u2 = mod(u1 + 0.5, 1.0) + 1.0;
  float m = abs(theta / PI - 1.0);

  float flow = angularRed(r * 0.03 - uAnimation * 0.2, u1, u2, m) - 0.5;
  theta += flow * mix(0.08, 0.25, uOutputVolume);

  vec3 colour = vec3(1.0);
  float alpha = 0.0;
  for (int k = 0; k < 7; k++) {
    float centre = float(k) * PI / 2.0 + 0.5 * sin(uTime / 20.0 + uOffsets[k]);
    float n = texture2D(uPerlinTexture, vec2(mod(centre + uTime * 0.05, 1.0), 0.5)).r;
    float a = 0.5 + 0.3 * n;
    float b = n * mix(3.5, 2.5, uInputVolume);
    float d = mod(theta - centre + PI, 2.0 * PI) - PI;
    float value = (d * d) / (a * a) + (r * r) / (b * b);
    float edge = smoothstep(1.0, 0.4, value);
    if (edge > 0.0) {
      float gradient = (d / a + 1.0) / 2.0;
      if (mod(float(k), 2.0) == 1.0) gradient = 1.0 - gradient;
      float grey = mix(0.5, gradient, 0.1);
      colour = mix(colour, vec3(grey), 0.85 * edge);
      alpha = max(alpha, edge);
    }
  }

  float time = uTime * 0.1;
  float sharpRing = 1.0 + (angularNoise(u1, u2, m, 5.0, time) - 0.5) * 2.5 * 0.3 * 1.5;
  float smoothRing = 0.9 + (angularNoise(u1, u2, m, 6.0, time) - 0.5) * 5.0 * 0.2;
  float inputRadius1 = r + 0.2 * uInputVolume;
  float inputRadius2 = r + 0.15 * uInputVolume;
  float sharpAlpha = inputRadius2 >= sharpRing ? mix(0.2, 0.6, uInputVolume) : 0.0;
  float smoothAlpha = smoothstep(smoothRing - 0.05, smoothRing + 0.05, inputRadius1) * mix(0.15, 0.45, uInputVolume);
  float ringAlpha = max(sharpAlpha, smoothAlpha);
  colour = 1.0 - (1.0 - colour) * (1.0 - vec3(ringAlpha));
  alpha = max(alpha, ringAlpha);

  float red = uInverted > 0.5 ? 1.0 - colour.r : colour.r;
  gl_FragColor = vec4(ramp(red), alpha * uOpacity);
}
`;
