// The show's 320x200 picture on the page's canvas. The program hands over
// each picture as it is in video memory, a colour index a pixel (64000
// bytes), with its palette of 256 colours. With WebGL both go to the
// graphics processor as they are, and a shader looks every pixel's colour
// up there; without it (or where WebGL would only be drawn by the processor
// in software) the colours are looked up here into a 2D canvas. The browser
// scales the canvas to its size on the page, in sharp blocks either way.
//
// makePicture(canvas, how) gives {kind, draw(pixels, palette), read()}:
// how is 'webgl' or '2d' to insist on one, anything else for the best the
// browser offers; read() gives the picture last drawn as RGBA bytes, top row
// first, as the tests compare it.
const makePicture = (() => {
  'use strict';

  const width = 320;
  const height = 200;

  const vertexShader = `
    attribute vec2 corner;
    varying vec2 at;
    void main() {
      // The picture's top row is the texture's first.
      at = vec2(corner.x + 1.0, 1.0 - corner.y) * 0.5;
      gl_Position = vec4(corner, 0.0, 1.0);
    }`;
  const fragmentShader = `
    #ifdef GL_FRAGMENT_PRECISION_HIGH
    precision highp float;
    #else
    precision mediump float;
    #endif
    uniform sampler2D pixels;
    uniform sampler2D palette;
    varying vec2 at;
    void main() {
      // A colour index i is stored as i / 255: the palette's texel i has
      // its centre at (i + 0.5) / 256.
      float index = texture2D(pixels, at).r * 255.0;
      gl_FragColor = vec4(texture2D(palette, vec2((index + 0.5) / 256.0, 0.5)).rgb, 1.0);
    }`;

  function compile(gl, type, source) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader));
    return shader;
  }

  function texture(gl, unit) {
    const made = gl.createTexture();
    gl.activeTexture(gl.TEXTURE0 + unit);
    gl.bindTexture(gl.TEXTURE_2D, made);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    return made;
  }

  const contextOptions = {
    alpha: false, antialias: false, depth: false, stencil: false, premultipliedAlpha: false,
    preserveDrawingBuffer: false, powerPreference: 'low-power', failIfMajorPerformanceCaveat: true,
  };

  // Whether the browser's WebGL is drawn by a graphics processor. Drawn in
  // software (SwiftShader, llvmpipe), it costs the processor several times
  // what a 2D canvas does; not every browser counts that as the "major
  // performance caveat" it may refuse a context for. Tried on a canvas of
  // its own, since a canvas keeps the first kind of context it gives.
  function hardwareWebgl() {
    try {
      const gl = document.createElement('canvas').getContext('webgl', contextOptions);
      if (gl === null) return false;
      const info = gl.getExtension('WEBGL_debug_renderer_info');
      const name = `${gl.getParameter(gl.RENDERER)} ${info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : ''}`;
      const lose = gl.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();
      return !/swiftshader|llvmpipe|softpipe|software|basic render/i.test(name);
    } catch {
      return false;
    }
  }

  // The WebGL picture, or null where the browser has no WebGL for it.
  function webglPicture(canvas, insist) {
    if (!insist && !hardwareWebgl()) return null;
    let gl = null;
    try {
      gl = canvas.getContext('webgl', { ...contextOptions, failIfMajorPerformanceCaveat: !insist });
    } catch {
      gl = null;
    }
    if (gl === null) return null;
    const program = gl.createProgram();
    gl.attachShader(program, compile(gl, gl.VERTEX_SHADER, vertexShader));
    gl.attachShader(program, compile(gl, gl.FRAGMENT_SHADER, fragmentShader));
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
    gl.useProgram(program);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    const corner = gl.getAttribLocation(program, 'corner');
    gl.enableVertexAttribArray(corner);
    gl.vertexAttribPointer(corner, 2, gl.FLOAT, false, 0, 0);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    texture(gl, 0);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.LUMINANCE, width, height, 0, gl.LUMINANCE, gl.UNSIGNED_BYTE, null);
    gl.uniform1i(gl.getUniformLocation(program, 'pixels'), 0);
    texture(gl, 1);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB, 256, 1, 0, gl.RGB, gl.UNSIGNED_BYTE, null);
    gl.uniform1i(gl.getUniformLocation(program, 'palette'), 1);
    gl.viewport(0, 0, width, height);

    const render = () => gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    return {
      kind: 'webgl',
      draw(pixels, palette) {
        gl.activeTexture(gl.TEXTURE0);
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, gl.LUMINANCE, gl.UNSIGNED_BYTE, pixels);
        gl.activeTexture(gl.TEXTURE1);
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 256, 1, gl.RGB, gl.UNSIGNED_BYTE, palette);
        render();
      },
      read() {
        // The drawing buffer is kept only until the page is next shown:
        // drawn again, it is read in the same task.
        render();
        const rows = new Uint8Array(width * height * 4);
        gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, rows);
        const picture = new Uint8Array(rows.length);
        const stride = width * 4;
        for (let y = 0; y < height; y += 1) picture.set(rows.subarray((height - 1 - y) * stride, (height - y) * stride), y * stride);
        return picture;
      },
    };
  }

  function canvas2dPicture(canvas) {
    const context = canvas.getContext('2d', { alpha: false });
    const image = context.createImageData(width, height);
    const words = new Uint32Array(image.data.buffer);
    const colours = new Uint32Array(256);
    const bytes = new Uint8Array(colours.buffer);
    return {
      kind: '2d',
      draw(pixels, palette) {
        // Each colour as the four bytes of an RGBA pixel, copied as one word.
        for (let i = 0; i < 256; i += 1) {
          bytes[i * 4] = palette[i * 3];
          bytes[i * 4 + 1] = palette[i * 3 + 1];
          bytes[i * 4 + 2] = palette[i * 3 + 2];
          bytes[i * 4 + 3] = 255;
        }
        for (let i = 0; i < pixels.length; i += 1) words[i] = colours[pixels[i]];
        context.putImageData(image, 0, 0);
      },
      read() {
        return new Uint8Array(context.getImageData(0, 0, width, height).data.buffer);
      },
    };
  }

  return (canvas, how) => {
    if (how !== '2d') {
      const picture = webglPicture(canvas, how === 'webgl');
      if (picture !== null) return picture;
    }
    return canvas2dPicture(canvas);
  };
})();
