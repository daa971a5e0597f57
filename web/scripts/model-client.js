// Client for the Generative Language service's generateContent method: builds the request,
// sends it once with the page's fetch, turns failures into typed errors and reads the reply text.

const API_VERSION = "v1beta";
const CLIENT_TAG = "genai-js/0.14.1";
const DEFAULT_BASE_URL = "https://generativelanguage.googleapis.com";

export class GoogleGenerativeAIError extends Error {
  constructor(text) {
    super(`[GoogleGenerativeAI Error]: ${text}`);
    this.name = "GoogleGenerativeAIError";
  }
}

export class GoogleGenerativeAIFetchError extends GoogleGenerativeAIError {
  constructor(text, status, statusText, errorDetails) {
    super(text);
    this.name = "GoogleGenerativeAIFetchError";
    this.status = status;
    this.statusText = statusText;
    if (errorDetails !== undefined) this.errorDetails = errorDetails;
  }
}

export class GoogleGenerativeAIResponseError extends GoogleGenerativeAIError {
  constructor(text, response) {
    super(text);
    this.name = "GoogleGenerativeAIResponseError";
    this.response = response;
  }
}

export class GoogleGenerativeAI {
  constructor(apiKey) {
    this.apiKey = apiKey;
  }

  // requestOptions.baseUrl replaces the public endpoint (tests and proxies); requestOptions.timeout
  // (milliseconds) gives each call up after that long. Nothing else is tunable.
  getGenerativeModel(params, requestOptions = {}) {
    if (typeof params?.model !== "string" || params.model === "") {
      throw new GoogleGenerativeAIError("Must provide a model name, e.g. { model: 'gemini-flash-latest' }");
    }
    return new GenerativeModel(this.apiKey, params, requestOptions);
  }
}

export class GenerativeModel {
  constructor(apiKey, params, requestOptions = {}) {
    this.apiKey = apiKey;
    this.model = params.model.includes("/") ? params.model : `models/${params.model}`;
    this.generationConfig = params.generationConfig ?? {};
    this.safetySettings = params.safetySettings ?? [];
    // Built once and shared by every request.
    this.systemInstruction =
      typeof params.systemInstruction === "string"
        ? { role: "system", parts: [{ text: params.systemInstruction }] }
        : undefined;
    this.baseUrl = requestOptions.baseUrl ?? DEFAULT_BASE_URL;
    this.timeout = requestOptions.timeout > 0 ? requestOptions.timeout : undefined;
    Object.freeze(this);
  }

  async generateContent(prompt) {
    if (typeof prompt !== "string") throw new GoogleGenerativeAIError("The prompt must be a string");
    const url = `${this.baseUrl}/${API_VERSION}/${this.model}:generateContent`;
    const init = {
      method: "POST",
      headers: {
        "Content-Type": "application/json",
        "x-goog-api-client": CLIENT_TAG,
        "x-goog-api-key": this.apiKey,
      },
      body: requestBody(this, prompt),
    };
    if (this.timeout === undefined) return send(url, init);

    // The abort covers the answer's body too: a service that stalls mid-answer gives up as well.
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), this.timeout);
    try {
      return await send(url, { ...init, signal: controller.signal });
    } finally {
      clearTimeout(timer);
    }
  }
}

async function send(url, init) {
  let response;
  try {
    response = await fetch(url, init);
  } catch (cause) {
    const error = new GoogleGenerativeAIError(`Error fetching from ${url}: ${cause?.message ?? cause}`);
    if (cause?.stack) error.stack = cause.stack;
    throw error;
  }

  if (!response.ok) {
    let detail = "";
    let errorDetails;
    try {
      const failure = (await response.json())?.error;
      if (failure && typeof failure === "object") {
        detail = String(failure.message ?? "");
        if (failure.details !== undefined && failure.details !== null) {
          errorDetails = failure.details;
          detail += ` ${JSON.stringify(failure.details)}`;
        }
      }
    } catch {
      // A body that is not JSON leaves the detail empty.
    }
    throw new GoogleGenerativeAIFetchError(
      `Error fetching from ${url}: [${response.status} ${response.statusText}] ${detail}`,
      response.status,
      response.statusText,
      errorDetails,
    );
  }

  // Not valid JSON: the JSON reader's own SyntaxError propagates unwrapped.
  const answer = await response.json();
  if (answer === null || typeof answer !== "object") {
    throw new GoogleGenerativeAIError("The answer is not a JSON object");
  }
  Object.defineProperty(answer, "text", { value: () => replyText(answer), configurable: true });
  return { response: answer };
}

// Compact JSON, members in the service's expected order. JSON.stringify already writes the
// required escapes: \" \\ \b \t \n \f \r, \u00xx for other controls, \udxxx for lone surrogates.
function requestBody(model, prompt) {
  const body = {
    generationConfig: model.generationConfig,
    safetySettings: model.safetySettings,
  };
  if (model.systemInstruction) body.systemInstruction = model.systemInstruction;
  body.contents = [{ role: "user", parts: [{ text: prompt }] }];
  return JSON.stringify(body);
}

function replyText(answer) {
  const candidates = answer.candidates;
  if (Array.isArray(candidates) && candidates.length > 0) {
    if (candidates.length > 1) {
      console.warn(
        `This response had ${candidates.length} candidates. Returning text from the first candidate only. ` +
          "Access response.candidates directly to use the other candidates.",
      );
    }
    const first = candidates[0] ?? {};
    if (first.finishReason === "SAFETY" || first.finishReason === "RECITATION") {
      const because = first.finishMessage ? `: ${first.finishMessage}` : "";
      throw new GoogleGenerativeAIResponseError(`Candidate was blocked due to ${first.finishReason}${because}`, answer);
    }
    return partsText(first.content?.parts);
  }

  const feedback = answer.promptFeedback;
  if (feedback) {
    let text = "Text not available. Response was blocked";
    if (feedback.blockReason) text += ` due to ${feedback.blockReason}`;
    if (feedback.blockReasonMessage) text += `: ${feedback.blockReasonMessage}`;
    throw new GoogleGenerativeAIResponseError(text, answer);
  }
  return "";
}

function partsText(parts) {
  if (!Array.isArray(parts)) return "";
  let text = "";
  for (const part of parts) {
    if (!part) continue;
    if (part.text) text += part.text;
    if (part.executableCode) text += "\n```python\n" + part.executableCode.code + "\n```\n";
    if (part.codeExecutionResult) text += "\n```\n" + part.codeExecutionResult.output + "\n```\n";
  }
  return text;
}
